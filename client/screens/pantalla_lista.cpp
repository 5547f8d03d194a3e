/*
 * Implements the non-template part of every list screen: a margin-free layout holding the kit's
 * list page, filter drop-downs wired to the list holder, reading of whole figures from the list's
 * stats, rights checks through the session, and the delete and reactivate flows. Both flows hand
 * the service operations to the kit's dialogs, wrapped so the dialog gets a map. They reload the
 * list only when the dialog reports success. Every drop-down is also kept in filtros_, so
 * pintarFiltros can write the current query's values back into them.
 */
#include "screens/pantalla_lista.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "widgets/shared/eliminar_dialog.h"

#include <QVBoxLayout>

namespace {
// The kit's dialogs read the result as a map.
QCoro::Task<QJsonObject> mapaDe(PantallaListaBase::Operacion operacion)
{
    // This awaits the service call and converts its result map into the JSON object the dialogs
    // read.
    const ResultadoServicio r = co_await operacion();
    co_return QJsonObject(r.mapa());
}
}

PantallaListaBase::PantallaListaBase(AmbitoRaiz &ambito, AppListPage::Opciones opciones, QWidget *parent)
    : QWidget(parent), ambito_(ambito)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    pagina_ = new AppListPage(std::move(opciones), this);
    l->addWidget(pagina_);
}

qint64 PantallaListaBase::cifra(const QJsonObject &stats, const QString &clave)
{
    // An integer reading is preferred. Otherwise the numeric reading is cast, which truncates
    // toward zero (12.7 becomes 12).
    return lectura::entero(stats.value(clave)).value_or(qint64(lectura::numero(stats.value(clave))));
}

bool PantallaListaBase::puede(const QString &seccion, const QString &accion) const
{
    return ambito_.auth().puede(seccion, accion);
}

void PantallaListaBase::agregarFiltro(AppFilterDropdown *filtro)
{
    filtros_.append(filtro);
    pagina_->agregarFiltro(filtro);
    QPointer<AppFilterDropdown> f(filtro);
    // The chosen value is first shown in the drop-down, then applied to the list holder. The guard
    // skips the display step if the drop-down is gone.
    connect(filtro, &AppFilterDropdown::elegido, this, [this, f](const QString &clave, const QString &valor) {
        if (f)
            f->setValor(clave, valor);
        listaBase().filtrar(clave, valor);
    });
}

void PantallaListaBase::agregarFiltroEstado(bool femenino)
{
    auto *filtro = new AppFilterDropdown(
        QStringLiteral("Estado"),
        QList<GrupoFiltro>{{.clave = QStringLiteral("estado"), .titulo = QStringLiteral("ESTADO"),
                            .opciones = {{QStringLiteral("ACTIVOS"), femenino ? QStringLiteral("Activas") : QStringLiteral("Activos")},
                                         {QStringLiteral("INACTIVOS"), femenino ? QStringLiteral("Inactivas") : QStringLiteral("Inactivos")}},
                            .valorTodos = QStringLiteral("TODOS")}});
    filtro->setObjectName(QStringLiteral("filtroEstado"));
    agregarFiltro(filtro);
}

void PantallaListaBase::pintarFiltros(const ConsultaLista &consulta)
{
    // Every key of every registered drop-down takes the query's current value, so the drop-downs
    // stay in step after a reload or a reopen.
    for (AppFilterDropdown *f : std::as_const(filtros_))
        for (const QString &clave : f->claves())
            f->setValor(clave, consulta.filtro(clave));
}

// The parameters are taken by value because the coroutine suspends, and references could outlive
// their sources.
QCoro::Task<> PantallaListaBase::eliminarFila(QString sustantivo, Operacion verificar, Operacion eliminar)
{
    // The screen can be destroyed while the dialog is awaited. Only the guarded pointer is used
    // after resuming.
    QPointer<PantallaListaBase> yo(this);
    const bool hecho = co_await eliminar_dialog::confirmarEliminacion([verificar] { return mapaDe(verificar); }, this,
                                                                      [eliminar] { return mapaDe(eliminar); }, sustantivo);
    // The reload goes to page 1 or stays on the current page, depending on
    // setRecargaDesdeLaPrimera.
    if (hecho && yo)
        yo->listaBase().recargar(yo->recargaDesdeLaPrimera_);
}

QCoro::Task<> PantallaListaBase::reactivarFila(QString sustantivo, QString pregunta, QString nombre, Operacion reactivar, QString boton)
{
    QPointer<PantallaListaBase> yo(this);
    const bool hecho = co_await eliminar_dialog::confirmarReactivacion(this, sustantivo, pregunta, nombre,
                                                                       [reactivar] { return mapaDe(reactivar); }, boton);
    if (hecho && yo)
        yo->listaBase().recargar(yo->recargaDesdeLaPrimera_);
}
