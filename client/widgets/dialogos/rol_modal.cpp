#include "widgets/dialogos/rol_modal.h"

#include "common/secciones.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "providers/ambito_raiz.h"
#include "services/resultado_servicio.h"
#include "providers/auth_provider.h"
#include "services/rol_service.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"

namespace {
const QString kVer = QStringLiteral("ver");

QCoro::Task<> nada()
{
    co_return;
}

QCoro::Task<> abrirYAvisar(QPointer<QWidget> contexto, QList<QJsonObject> catalogo, std::function<void()> onSaved,
                           QPointer<AmbitoRaiz> ambito, std::optional<QJsonObject> rol)
{
    if (!contexto || !ambito)
        co_return;
    const bool guardado = co_await RolModal::abrir(contexto, std::move(catalogo), *ambito, std::move(rol));
    if (guardado && onSaved)
        onSaved();
}

class Linea : public QWidget {
public:
    explicit Linea(QWidget *p) : QWidget(p) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), OrvaneColors::c().borderSubtle); }
};

// The full-width band with a group's name.
class BandaGrupo : public QWidget {
public:
    BandaGrupo(const QString &nombre, QWidget *p) : QWidget(p)
    {
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(14, 7, 14, 7);
        l->addWidget(AppType::etiqueta(nombre.toUpper(), AppTextStyle::labelMuted, nullptr, this));
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), OrvaneColors::c().surfaceAlt); }
};

// The bordered box of the matrix.
class CajaMatriz : public QScrollArea {
public:
    explicit CajaMatriz(QWidget *p) : QScrollArea(p)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setMaximumHeight(360);
        setViewportMargins(1, 1, 1, 1);
        viewport()->setAutoFillBackground(false);
    }
};

// The short accent bar before the heading.
class Barra : public QWidget {
public:
    explicit Barra(QWidget *p) : QWidget(p) { setFixedSize(3, 14); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(OrvaneColors::c().accent);
        p.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
    }
};

class Marco : public QWidget {
public:
    explicit Marco(QWidget *p) : QWidget(p) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(OrvaneColors::c().border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};
}

// ---------------------------------------------------------------- chip

AccionChip::AccionChip(const QString &seccion, const QString &accion, const QString &label, bool activo,
                       std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), seccion_(seccion), accion_(accion), label_(label), activo_(activo), onTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("chip_") + seccion + QLatin1Char('_') + accion);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label_ + (activo_ ? QStringLiteral(" activado") : QStringLiteral(" desactivado")));
    alCambiarTema(this, [this] { update(); });
}

void AccionChip::setEstado(bool activo)
{
    if (activo == activo_)
        return;
    activo_ = activo;
    setAccessibleName(label_ + (activo_ ? QStringLiteral(" activado") : QStringLiteral(" desactivado")));
    update();
}

QSize AccionChip::sizeHint() const
{
    const QFontMetrics fm(AppType::fuente(QStringLiteral("Inter"), 12.5, 600));
    return {fm.horizontalAdvance(label_) + 30 + 12, 30};
}

void AccionChip::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (activo_) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.accent);
    } else {
        p.setPen(QPen(c.border, 1));
        p.setBrush(c.surfaceAlt);
    }
    p.drawRoundedRect(r, 8, 8);
    const QColor tinta = activo_ ? QColor(Qt::white) : c.text2;
    const QString icono = activo_ ? QStringLiteral("check-circle") : QStringLiteral("circle");
    p.setFont(fuenteIcono(activo_ ? EstiloIcono::fill : EstiloIcono::regular, 14));
    p.setPen(tinta);
    p.drawText(QRectF(10, 0, 14, height()), Qt::AlignVCenter | Qt::AlignLeft, glifo(icono));
    p.setFont(AppType::fuente(QStringLiteral("Inter"), 12.5, 600));
    p.drawText(QRectF(30, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
    if (hasFocus()) {
        p.setPen(QPen(conOpacidad(c.accent, 0.4), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 7, 7);
    }
}

void AccionChip::mouseReleaseEvent(QMouseEvent *e)
{
    if (rect().contains(e->position().toPoint()) && onTap_)
        onTap_();
}

void AccionChip::keyPressEvent(QKeyEvent *e)
{
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return) && onTap_)
        onTap_();
    else
        QWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- rules

const QList<QPair<QString, QString>> &RolModal::acciones()
{
    // The shared action codes, each shown with its first letter in capitals ("Ver", "Crear", ...).
    static const QList<QPair<QString, QString>> a = [] {
        QList<QPair<QString, QString>> l;
        for (const QString &codigo : secciones::acciones())
            l.append({codigo, codigo.left(1).toUpper() + codigo.mid(1)});
        return l;
    }();
    return a;
}

MatrizPermisos RolModal::matrizDe(const QJsonObject &permisos)
{
    // QJsonObject keeps its keys sorted, which is the order the server's object arrives in.
    MatrizPermisos m;
    for (auto it = permisos.begin(); it != permisos.end(); ++it) {
        QStringList acc;
        for (const QJsonValue &v : it.value().toArray()) {
            const QString a = v.toString();
            if (!a.isEmpty() && !acc.contains(a))
                acc.append(a);
        }
        m.append({it.key(), acc});
    }
    return m;
}

void RolModal::alternar(MatrizPermisos &m, const QString &seccion, const QString &accion)
{
    int i = -1;
    for (int k = 0; k < m.size(); ++k)
        if (m[k].first == seccion)
            i = k;
    if (i < 0) {
        m.append({seccion, {}});
        i = int(m.size()) - 1;
    }
    QStringList &s = m[i].second;
    if (accion == kVer) {
        if (s.contains(kVer))
            s.clear();
        else
            s.append(kVer);
    } else if (s.contains(accion)) {
        s.removeAll(accion);
    } else {
        s.append(accion);
        if (!s.contains(kVer))
            s.append(kVer);
    }
    if (s.isEmpty())
        m.removeAt(i);
}

QJsonObject RolModal::permisosDe(const MatrizPermisos &m)
{
    QJsonObject o;
    for (const auto &[codigo, acc] : m)
        if (!acc.isEmpty())
            o.insert(codigo, QJsonArray::fromStringList(acc));
    return o;
}

QList<QPair<QString, QList<QJsonObject>>> RolModal::grupos(const QList<QJsonObject> &catalogo)
{
    QList<QPair<QString, QList<QJsonObject>>> g;
    for (const QJsonObject &e : catalogo) {
        QString nombre = lectura::texto(e.value(QStringLiteral("grupo")));
        if (nombre.isEmpty())
            nombre = QStringLiteral("OTROS");
        auto it = std::find_if(g.begin(), g.end(), [&](const auto &p) { return p.first == nombre; });
        if (it == g.end())
            g.append({nombre, {e}});
        else
            it->second.append(e);
    }
    return g;
}

// ---------------------------------------------------------------- dialog

void RolModal::show(QWidget *contexto, QList<QJsonObject> catalogo, std::function<void()> onSaved, AmbitoRaiz &ambito,
                    std::optional<QJsonObject> rol)
{
    abrirYAvisar(contexto, std::move(catalogo), std::move(onSaved), &ambito, std::move(rol));
}

QCoro::Task<bool> RolModal::abrir(QWidget *contexto, QList<QJsonObject> catalogo, AmbitoRaiz &ambito, std::optional<QJsonObject> rol)
{
    auto *m = new RolModal(std::move(catalogo), ambito, std::move(rol));
    QPointer<RolModal> pm(m);
    const bool edicion = m->esEdicion();
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pm] {
                                          if (pm)
                                              AppModal::cerrar(pm, false);
                                      }});
    auto *guardar = AppButton::primary(edicion ? QStringLiteral("Guardar") : QStringLiteral("Crear rol"),
                                       {.onPressedAsync = [pm] { return pm ? pm->guardar() : nada(); }});
    guardar->setObjectName(QStringLiteral("guardarRol"));
    const QVariant r = co_await AppModal::show(
        contexto, edicion ? QStringLiteral("Editar rol") : QStringLiteral("Nuevo rol"), m,
        {.actions = {cancelar, guardar},
         .subtitle = edicion ? QStringLiteral("Define qué puede ver y hacer este rol") : QStringLiteral("Crea un rol y asígnale permisos por sección"),
         .width = 660});
    co_return r.typeId() == QMetaType::Bool && r.toBool();
}

RolModal::RolModal(QList<QJsonObject> catalogo, AmbitoRaiz &ambito, std::optional<QJsonObject> rol, QWidget *parent)
    : QWidget(parent), ambito_(&ambito), catalogo_(std::move(catalogo)), rol_(std::move(rol))
{
    setObjectName(QStringLiteral("rolModal"));
    if (rol_)
        matriz_ = matrizDe(rol_->value(QStringLiteral("permisos")).toObject());
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    auto *fila = new QHBoxLayout;
    fila->setSpacing(12);
    nombre_ = new AppTextField(QStringLiteral("NOMBRE DEL ROL"), QStringLiteral("Nombre del rol"), this);
    nombre_->setObjectName(QStringLiteral("nombreRol"));
    descripcion_ = new AppTextField(QStringLiteral("DESCRIPCIÓN (opcional)"), QStringLiteral("Para qué sirve este rol"), this);
    descripcion_->setObjectName(QStringLiteral("descripcionRol"));
    if (rol_) {
        nombre_->setText(lectura::texto(rol_->value(QStringLiteral("nombre"))));
        descripcion_->setText(lectura::texto(rol_->value(QStringLiteral("descripcion"))));
    }
    fila->addWidget(nombre_, 5, Qt::AlignTop);
    fila->addWidget(descripcion_, 7, Qt::AlignTop);
    col->addLayout(fila);

    auto *titulo = new QHBoxLayout;
    titulo->setSpacing(8);
    titulo->addWidget(new Barra(this), 0, Qt::AlignVCenter);
    titulo->addWidget(AppType::etiqueta(QStringLiteral("PERMISOS POR SECCIÓN"), AppTextStyle::label, nullptr, this));
    titulo->addStretch(1);
    col->addLayout(titulo);

    auto *marco = new Marco(this);
    auto *colMarco = new QVBoxLayout(marco);
    colMarco->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new CajaMatriz(marco);
    scroll->setObjectName(QStringLiteral("matrizPermisos"));
    auto *contenido = new QWidget;
    contenido->setAttribute(Qt::WA_TranslucentBackground);
    lista_ = new QVBoxLayout(contenido);
    lista_->setContentsMargins(0, 0, 0, 0);
    lista_->setSpacing(0);
    scroll->setWidget(contenido);
    colMarco->addWidget(scroll);
    col->addWidget(marco);
    construirMatriz();
}

void RolModal::construirMatriz()
{
    QPointer<RolModal> yo(this);
    const auto grupos = RolModal::grupos(catalogo_);
    for (int g = 0; g < grupos.size(); ++g) {
        lista_->addWidget(new BandaGrupo(grupos[g].first, this));
        const QList<QJsonObject> &entradas = grupos[g].second;
        for (int i = 0; i < entradas.size(); ++i) {
            const QJsonObject &e = entradas[i];
            const QString codigo = lectura::texto(e.value(QStringLiteral("codigo")));
            QString label = lectura::texto(e.value(QStringLiteral("label")));
            if (label.isEmpty())
                label = codigo;
            auto *row = new QWidget(this);
            row->setObjectName(QStringLiteral("seccion_") + codigo);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(14, 8, 14, 8);
            h->setSpacing(6);
            auto *l = AppType::etiqueta(label, AppTextStyle::body, nullptr, row);
            l->setObjectName(QStringLiteral("etiquetaSeccion"));
            h->addWidget(l, 4);
            auto *chips = new QHBoxLayout;
            chips->setSpacing(6);
            QStringList ofrecidas;
            for (const QJsonValue &v : e.value(QStringLiteral("acciones")).toArray())
                ofrecidas << v.toString();
            for (const auto &[accion, texto] : acciones()) {
                if (!ofrecidas.contains(accion))
                    continue;
                const QString a = accion;
                auto *chip = new AccionChip(codigo, a, texto, false, [yo, codigo, a] {
                    if (yo)
                        yo->pulsar(codigo, a);
                }, row);
                chips->addWidget(chip);
            }
            chips->addStretch(1);
            h->addLayout(chips, 8);
            lista_->addWidget(row);
            if (i + 1 < entradas.size())
                lista_->addWidget(new Linea(this));
        }
    }
    lista_->addStretch(1);
    pulsar({}, {});
}

void RolModal::pulsar(const QString &seccion, const QString &accion)
{
    if (!seccion.isEmpty())
        alternar(matriz_, seccion, accion);
    // Every chip follows the matrix.
    for (AccionChip *c : findChildren<AccionChip *>()) {
        bool on = false;
        for (const auto &[codigo, acc] : std::as_const(matriz_))
            if (codigo == c->seccion())
                on = acc.contains(c->accion());
        c->setEstado(on);
    }
}

QJsonObject RolModal::cuerpo() const
{
    QJsonObject b;
    const std::optional<qint64> idNegocio = ambito_ ? ambito_->auth().idNegocio() : std::nullopt;
    b.insert(QStringLiteral("id_negocio"), idNegocio ? QJsonValue(*idNegocio) : QJsonValue(QJsonValue::Null));
    b.insert(QStringLiteral("nombre"), nombre_->text().trimmed());
    b.insert(QStringLiteral("descripcion"), descripcion_->text().trimmed());
    b.insert(QStringLiteral("permisos"), permisosDe(matriz_));
    return b;
}

QCoro::Task<> RolModal::guardar()
{
    if (nombre_->text().trimmed().isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("El nombre del rol es obligatorio"));
        co_return;
    }
    QPointer<RolModal> yo(this);
    ResultadoServicio r;
    if (rol_) {
        const std::optional<qint64> id = lectura::entero(rol_->value(QStringLiteral("id_rol")));
        if (!id) {
            OrvaneToast::error(this, QStringLiteral("Error al guardar"));
            co_return;
        }
        r = co_await RolService::actualizar(*id, cuerpo());
    } else {
        const QJsonObject body = cuerpo();
        r = co_await RolService::crear(body, intento_.clave(body));
    }
    if (!yo || !yo->isVisible())
        co_return;
    if (r.exito()) {
        AppModal::cerrar(yo, true);
        co_return;
    }
    OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("Error al guardar") : r.texto());
}
