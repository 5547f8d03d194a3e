#pragma once
// Helpers of the product tests: a signed-in scope, products seeded over HTTP, and finders for the
// views of the products screen and its dialogs.
#include "apoyo_cliente.h"
#include "servidor_prueba.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/token_service.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/orvane_toast.h"

#include <QJsonObject>
#include <QMenu>
#include <QTest>

// Signs the scope in with a session obtained over HTTP (tokens in the keyring, as a real sign-in).
inline void iniciarSesion(AmbitoRaiz &ambito, const NegocioPrueba &n)
{
    esperar(TokenService::saveToken(n.access));
    esperar(TokenService::saveRefreshToken(n.refresh));
    ambito.auth().setUsuario(UsuarioSesion::fromJson(n.usuario));
}

// A product body with every key the editor sends; `extra` replaces or adds keys.
inline QJsonObject cuerpoProducto(const QString &nombre, double precio, const QJsonObject &extra = {})
{
    QJsonObject o{{QStringLiteral("referencia"), QString()},
                  {QStringLiteral("codigo_barras"), QString()},
                  {QStringLiteral("nombre"), nombre},
                  {QStringLiteral("unidad_medida"), QStringLiteral("Unidad")},
                  {QStringLiteral("precio_venta"), precio},
                  {QStringLiteral("permite_menudeo"), false},
                  {QStringLiteral("unidades_por_empaque"), 1},
                  {QStringLiteral("iva_rate"), 0.19},
                  {QStringLiteral("tribute_id"), 1},
                  {QStringLiteral("iva_compra_rate"), QJsonValue::Null}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Creates a product over HTTP; its id (0 when refused).
inline qint64 sembrarProducto(ClienteHttp &http, const NegocioPrueba &n, const QJsonObject &cuerpo)
{
    static int clave = 0;
    QJsonObject c = cuerpo;
    c.insert(QStringLiteral("id_negocio"), n.idNegocio);
    const RespuestaHttp r = http.post(QStringLiteral("/api/productos/"), c, n.access, "semilla-" + QByteArray::number(++clave));
    if (r.status != 201)
        qWarning() << "seed refused" << r.status << r.cuerpo;
    return r.json.value(QStringLiteral("id_producto")).toInteger();
}

// The product as the server holds it now.
inline QJsonObject productoEnServidor(ClienteHttp &http, const NegocioPrueba &n, qint64 id)
{
    const RespuestaHttp r = http.get(QStringLiteral("/api/productos/%1?estado=TODOS").arg(n.idNegocio), n.access);
    for (const QJsonValue &v : QJsonDocument::fromJson(r.cuerpo).array())
        if (v.toObject().value(QStringLiteral("id_producto")).toInteger() == id)
            return v.toObject();
    return {};
}

inline int productosEnServidor(ClienteHttp &http, const NegocioPrueba &n)
{
    const RespuestaHttp r = http.get(QStringLiteral("/api/productos/%1?estado=TODOS").arg(n.idNegocio), n.access);
    return int(QJsonDocument::fromJson(r.cuerpo).array().size());
}

// The visible descendant of type T with that object name (views being replaced are hidden first).
template<class T>
T *visible(QWidget *raiz, const QString &nombre = {})
{
    for (T *w : raiz->findChildren<T *>(nombre))
        if (w->isVisible())
            return w;
    return nullptr;
}

inline AppButton *botonTexto(QWidget *raiz, const QString &texto)
{
    for (AppButton *b : raiz->findChildren<AppButton *>())
        if (b->text() == texto && b->isVisible())
            return b;
    return nullptr;
}

// Clicks the entry of an open menu whose text is `texto`; false when there is none.
inline bool elegirEnMenu(QMenu *menu, const QString &texto)
{
    if (!menu)
        return false;
    for (QAction *a : menu->actions()) {
        if (a->text() == texto) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return true;
        }
    }
    menu->close();
    return false;
}

inline bool hayToast(const QString &mensaje, OrvaneToast::Variante v)
{
    for (const auto &t : OrvaneToast::visibles())
        if (t.mensaje == mensaje && t.variante == v)
            return true;
    return false;
}

inline void guardarCaptura(QWidget &w, const QString &nombre)
{
    // Pending layouts (a dialog re-measures its body one turn after it changes) first.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const QString ruta = carpetaSalidaPruebas() + QLatin1Char('/') + nombre;
    QVERIFY(w.grab().save(ruta));
    qInfo() << "screenshot:" << ruta;
}
