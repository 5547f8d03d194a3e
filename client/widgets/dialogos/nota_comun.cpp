#include "widgets/dialogos/nota_comun.h"

#include "providers/ambito_raiz.h"
#include "providers/caja_provider.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_aviso.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QPointer>

namespace nota_comun {

QCoro::Task<std::optional<bool>> mostrar(QWidget *contexto, const QString &titulo, const QString &subtitulo, QWidget *cuerpo,
                                         AppButton *cancelar, AppButton *principal, int ancho)
{
    const QVariant r = co_await AppModal::show(contexto, titulo, cuerpo, {.actions = {cancelar, principal}, .subtitle = subtitulo, .width = ancho});
    if (!r.isValid())
        co_return std::nullopt;
    co_return r.toBool();
}

AppButton *botonCancelar(QWidget *cuerpo)
{
    QPointer<QWidget> c(cuerpo);
    auto *b = AppButton::secondary(QStringLiteral("Cancelar"), {.onPressed = [c] {
                                       if (c)
                                           AppModal::cerrar(c, false);
                                   }});
    b->setObjectName(QStringLiteral("cancelarNota"));
    return b;
}

QString avisoDian(const DocumentoVenta &venta, const QString &textoInterno)
{
    const std::optional<QString> estado = venta.estadoDian();
    if (estado == QStringLiteral("emitida"))
        return {};
    if (estado == QStringLiteral("pendiente"))
        return QStringLiteral("La factura todavía está en cola para transmitirse a la DIAN: esta nota esperará a que se emita antes de "
                              "intentar transmitirse ella misma.");
    return textoInterno;
}

QString textoRegistrada(const ResultadoServicio &r, const QString &porDefecto, bool conMensajeEmision)
{
    QString texto = r.texto().isEmpty() ? porDefecto : r.texto();
    const QJsonValue fe = r.valor(QStringLiteral("facturacion_electronica"));
    if (!fe.isObject())
        return texto;
    const QJsonObject o = fe.toObject();
    if (o.value(QStringLiteral("estado_dian")).toString() == QStringLiteral("pendiente"))
        return texto + QStringLiteral(" · En cola para transmitir a la DIAN");
    const QJsonValue mensaje = o.value(QStringLiteral("mensaje"));
    if (conMensajeEmision && mensaje.isString() && !mensaje.toString().isEmpty())
        texto += QStringLiteral(" · ") + mensaje.toString();
    return texto;
}

void concluir(QWidget *cuerpo, const ResultadoServicio &r, const QString &porDefecto, bool conMensajeEmision, AmbitoRaiz &ambito,
              qint64 idNegocio)
{
    if (!r.exito()) {
        OrvaneToast::error(cuerpo, r.texto().isEmpty() ? QStringLiteral("No se pudo registrar") : r.texto());
        return;
    }
    OrvaneToast::success(cuerpo, textoRegistrada(r, porDefecto, conMensajeEmision));
    ambito.caja().cargar(idNegocio);
    AppModal::cerrar(cuerpo, true);
}

QWidget *cargador(QWidget *padre)
{
    auto *c = new QWidget(padre);
    auto *l = new QVBoxLayout(c);
    l->setContentsMargins(0, 24, 0, 24);
    l->addWidget(new AppLoader(28, {}, c), 0, Qt::AlignCenter);
    return c;
}

QLabel *seccion(const QString &texto, QWidget *padre)
{
    return AppType::etiqueta(texto, AppTextStyle::label, &OrvaneColors::text2, padre);
}

AppDropdownField *campoMotivo(const QList<MotivoNota> &motivos, const QString &elegido, QWidget *padre)
{
    auto *campo = new AppDropdownField(QStringLiteral("CONCEPTO DE CORRECCIÓN (DIAN)"), QStringLiteral("Sin conceptos disponibles"), padre);
    campo->setObjectName(QStringLiteral("motivoNota"));
    OpcionesDropdown opciones;
    for (const MotivoNota &m : motivos)
        opciones.append({m.codigo, m.nombre});
    campo->setOptions(opciones);
    campo->setValue(elegido);
    return campo;
}

void activar(OrvanePressable *boton, bool activo, RolColor color)
{
    boton->setEnabled(activo);
    if (auto *i = boton->findChild<AppIconView *>())
        i->setRol(activo ? color : &OrvaneColors::text4);
}
}

ModalNota::ModalNota(AmbitoRaiz &ambito, qint64 idNegocio, DocumentoVenta venta, const QString &nombre, QWidget *parent)
    : QWidget(parent), ambito_(ambito), idNegocio_(idNegocio), venta_(std::move(venta))
{
    setObjectName(nombre);
    columna_ = new QVBoxLayout(this);
    columna_->setContentsMargins(0, 0, 0, 0);
    columna_->setSpacing(14);
    cargador_ = nota_comun::cargador(this);
    columna_->addWidget(cargador_);
}

QCoro::Task<std::optional<bool>> ModalNota::abrir(QWidget *contexto, ModalNota *d, Presentacion p)
{
    QPointer<ModalNota> pd(d);
    d->principal_ = p.crear(p.texto, {.icono = p.icono, .onPressedAsync = [pd]() -> QCoro::Task<> {
                                          if (pd)
                                              co_await pd->guardar();
                                      }},
                            nullptr);
    d->principal_->setObjectName(QStringLiteral("registrarNota"));
    d->cancelar_ = nota_comun::botonCancelar(d);
    d->cargar();
    co_return co_await nota_comun::mostrar(contexto, p.titulo, p.subtitulo, d, d->cancelar_, d->principal_, p.ancho);
}

void ModalNota::setPanelFallo(QWidget *panel)
{
    fallo_ = panel;
    columna_->addWidget(panel);
}

void ModalNota::mostrarCarga()
{
    cargador_->setVisible(carga_.cargandose());
    if (fallo_)
        fallo_->setVisible(carga_.fallo());
    if (contenido_)
        contenido_->setVisible(carga_.lista());
    if (cancelar_)
        cancelar_->setVisible(!carga_.cargandose());
    if (principal_)
        principal_->setVisible(carga_.lista());
}

QVBoxLayout *ModalNota::nuevoContenido()
{
    delete contenido_;
    observacion_ = nullptr;
    contenido_ = new QWidget(this);
    contenido_->setObjectName(QStringLiteral("contenidoNota"));
    auto *col = new QVBoxLayout(contenido_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    columna_->addWidget(contenido_);
    return col;
}

void ModalNota::agregarAvisoDian(QVBoxLayout *col, const QString &textoInterno)
{
    auto *aviso = new AppAviso(nota_comun::avisoDian(venta_, textoInterno), AppAviso::Tono::neutro, contenido_);
    aviso->setObjectName(QStringLiteral("avisoDian"));
    col->addWidget(aviso);
}

void ModalNota::agregarObservacion(QVBoxLayout *col, const QString &hint)
{
    observacion_ = new AppTextField(QStringLiteral("Observación (opcional)"), hint, contenido_);
    observacion_->setObjectName(QStringLiteral("observacionNota"));
    observacion_->setMaxLines(2);
    col->addWidget(observacion_);
}

QCoro::Task<> ModalNota::guardar()
{
    if (!carga_.lista() || guardando_)
        co_return;
    const Envio e = envio();
    if (!e.nadaQueEnviar.isEmpty()) {
        OrvaneToast::warning(this, e.nadaQueEnviar);
        co_return;
    }
    QPointer<ModalNota> yo(this);
    guardando_ = true;
    const ResultadoServicio r = co_await e.enviar(intento_.clave(e.cuerpo));
    if (!yo)
        co_return;
    guardando_ = false;
    nota_comun::concluir(this, r, e.registrada, e.conMensajeEmision, ambito_, idNegocio_);
}
