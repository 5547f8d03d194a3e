/*
 * Builds a list screen for one kind of directory record from a Directorio description: a header
 * button and two KPI cards, object names built from the record's names, one filter drop-down, and
 * a row reader whose id, dimming and actions come from the description and the subclass. After
 * every list change, the alCambiar callback refreshes both cards from the list's stats. A save
 * from the dialog shows a toast and reloads the list. The delete and reactivate row actions go to
 * the base class's coroutines. Each callback holds a QPointer, so nothing runs on a screen that
 * has been destroyed.
 */
#include "screens/pantalla_directorio.h"

#include "utils/cantidad.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"

PantallaDirectorio::PantallaDirectorio(AmbitoRaiz &ambito, Directorio directorio, QWidget *parent)
    : PantallaLista(ambito, directorio.lista, parent), directorio_(std::move(directorio))
{
    // The parameter `directorio` was moved into directorio_ in the initializer list, so everything
    // from here on must read the member and not the moved-from parameter.
    const Directorio &d = directorio_;
    AppPageHeader *cabecera = pagina_->cabecera();
    auto *nuevo = AppButton::primary(d.botonNuevo, {.icono = QStringLiteral("plus"), .onPressed = [this] { abrirModal(); }, .small = true});
    nuevo->setObjectName(QStringLiteral("nuevo") + d.nombre);
    cabecera->addAction(nuevo);
    // Both cards start at zero, and the new-ones card carries its prefix (for example "+0") until
    // alCambiar paints the real figures.
    kpiTotal_ = new AppKpiCard(d.etiquetaTotal, QStringLiteral("0"), d.iconoTotal);
    kpiTotal_->setObjectName(QStringLiteral("kpiTotal"));
    kpiNuevos_ = new AppKpiCard(d.etiquetaNuevos, d.prefijoNuevos + QStringLiteral("0"), QStringLiteral("user-plus"));
    kpiNuevos_->setObjectName(QStringLiteral("kpiNuevos"));
    cabecera->addKpi(kpiTotal_);
    cabecera->addKpi(kpiNuevos_);
    pagina_->buscador()->setObjectName(QStringLiteral("buscar") + d.nombres);
    pagina_->paginador()->setObjectName(QStringLiteral("paginador") + d.nombres);
    pagina_->tabla()->setObjectName(QStringLiteral("tabla") + d.nombres);

    auto *filtro = new AppFilterDropdown(QStringLiteral("Filtros"), d.filtros);
    filtro->setObjectName(d.nombreFiltro);
    agregarFiltro(filtro);

    setLector({.celda = [this](const QJsonObject &o, int c) { return celda(o, c); },
               .id = [this](const QJsonObject &o) {
                   // With prefijoFila "cliente", a record with id 42 is named "cliente_42". A
                   // record without an id gets the bare "cliente_".
                   const std::optional<qint64> id = directorio_.id(o);
                   return directorio_.prefijoFila + QLatin1Char('_') + (id ? QString::number(*id) : QString());
               },
               .atenuada = [this](const QJsonObject &o) { return !directorio_.activo(o); },
               .acciones = [this](const QJsonObject &o) { return acciones(o); }});
    // After a save, delete or reactivation this screen returns to page 1 instead of staying on the
    // page shown.
    setRecargaDesdeLaPrimera(true);
    alCambiar([this](const EstadoLista<QJsonObject> &s) {
        // cifra reads the stat as a whole number, so a missing or fractional figure is still
        // turned into an integer before formatting.
        kpiTotal_->setValue(cantidad::entero(cifra(s.stats, QStringLiteral("total_registros"))));
        kpiNuevos_->setValue(directorio_.prefijoNuevos + cantidad::entero(cifra(s.stats, QStringLiteral("nuevos_mes"))));
    });
}

AppCelda PantallaDirectorio::celdaEstado(bool activo)
{
    // The badge is named "estado" whichever state it shows.
    return (activo ? AppCelda::insignia(QStringLiteral("Activo"), AppStatusBadge::Kind::success)
                   : AppCelda::insignia(QStringLiteral("Inactivo"), AppStatusBadge::Kind::error))
        .llamada(QStringLiteral("estado"));
}

void PantallaDirectorio::abrirModal(std::optional<QJsonObject> fila)
{
    // The dialog's callback may run after the screen is gone. The guarded pointer lets that case
    // skip the toast and the reload.
    QPointer<PantallaDirectorio> yo(this);
    // This is decided before `fila` is moved into mostrarModal. A missing row means a new record.
    const bool nuevo = !fila;
    mostrarModal(std::move(fila), [yo, nuevo](const QJsonObject &) {
        if (!yo)
            return;
        // With nombre "Cliente", a new record shows "Cliente registrado" and an edit shows
        // "Cliente actualizado".
        OrvaneToast::success(yo, yo->directorio_.nombre + (nuevo ? QStringLiteral(" registrado") : QStringLiteral(" actualizado")));
        yo->recargar();
    });
}

AccionFila PantallaDirectorio::accionEditar(const QJsonObject &fila)
{
    QPointer<PantallaDirectorio> yo(this);
    // The row's JSON is copied into the action, so the dialog opens on the data the row had when
    // its actions were built.
    return {.nombre = QStringLiteral("editar"), .icono = QStringLiteral("pencil-simple"), .color = &OrvaneColors::text2,
            .tooltip = QStringLiteral("Editar"), .alPulsar = [yo, fila] {
                if (yo)
                    yo->abrirModal(fila);
            }};
}

AccionFila PantallaDirectorio::accionEliminar(const QString &tooltip, Operacion verificar, Operacion eliminar)
{
    QPointer<PantallaDirectorio> yo(this);
    return {.nombre = QStringLiteral("eliminar"), .icono = QStringLiteral("trash"), .color = &OrvaneColors::danger, .tooltip = tooltip,
            .alPulsar = [yo, verificar, eliminar] {
                if (yo)
                    yo->eliminarFila(yo->sustantivo(), verificar, eliminar);
            }};
}

AccionFila PantallaDirectorio::accionReactivar(const QString &pregunta, const QString &nombre, Operacion reactivar, const QString &boton)
{
    QPointer<PantallaDirectorio> yo(this);
    // An empty `boton` is passed on unchanged, and reactivarFila applies its own default.
    return {.nombre = QStringLiteral("reactivar"), .icono = QStringLiteral("arrow-counter-clockwise"), .color = &OrvaneColors::info,
            .tooltip = QStringLiteral("Reactivar"), .alPulsar = [yo, pregunta, nombre, reactivar, boton] {
                if (yo)
                    yo->reactivarFila(yo->sustantivo(), pregunta, nombre, reactivar, boton);
            }};
}
