#pragma once
// The point of sale in a test window, signed in to a business of the stand-in server, with the
// moves a cashier makes: scans, catalogue clicks and searches, choosing a customer. Shared by the
// point-of-sale and the charge tests.
#include "apoyo_pantallas.h"

#include "providers/ambito_raiz.h"
#include "providers/caja_provider.h"
#include "screens/ventas_screen.h"
#include "widgets/dialogos/cliente_search_field.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/ventas/linea_documento_modal.h"
#include "widgets/ventas/catalogo_pos_vista.h"
#include "widgets/ventas/confirmar_venta_dialog.h"

#include <QSignalSpy>

// The point of sale of business `n`, loaded, with the register state read.
struct Pos : PantallaPrueba<VentasScreen> {
    explicit Pos(const NegocioPrueba &n, QSize tam = {1280, 860}) : PantallaPrueba<VentasScreen>(n)
    {
        ventana->resize(tam);
        QVERIFY(QTest::qWaitForWindowExposed(ventana.get()));
        QVERIFY(cargada());
        QTRY_VERIFY(!ambito->caja().state().isLoading);
    }
    QLineEdit *caja() const { return p->buscador()->lineEdit(); }
    const QList<LineaCarrito> &carrito() const { return p->carrito(); }
    LineaDocumentoModal *editor() const
    {
        AppModal *m = modal();
        return m && !m->cerrando() ? qobject_cast<LineaDocumentoModal *>(m->cuerpo()) : nullptr;
    }
    // "Confirmar venta", open over the point of sale.
    ConfirmarVentaDialog *cobro() const
    {
        AppModal *m = modal();
        return m && !m->cerrando() ? qobject_cast<ConfirmarVentaDialog *>(m->cuerpo()) : nullptr;
    }
    // A keyboard-wedge scan: the code's keystrokes, then Enter, as fast as the events go.
    void teclearCodigo(const QString &codigo)
    {
        caja()->setFocus();
        teclear(caja(), codigo);
        QTest::keyClick(caja(), Qt::Key_Return);
    }
    // Scans and waits until the code has been handled.
    void escanear(const QString &codigo)
    {
        QSignalSpy atendido(p, &VentasScreen::escaneoAtendido);
        teclearCodigo(codigo);
        QTRY_VERIFY_WITH_TIMEOUT(atendido.count() >= 1, 10000);
    }
    // The catalogue row of a product by name, clicked.
    bool pulsarEnCatalogo(const QString &nombre)
    {
        ListaCatalogoPos *l = p->listaCatalogo();
        for (int i = 0; i < l->modelo()->rowCount(); ++i) {
            if (l->modelo()->items().at(i).nombre() == nombre) {
                const QModelIndex idx = l->modelo()->index(i);
                l->scrollTo(idx);
                QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualRect(idx).center());
                return true;
            }
        }
        return false;
    }
    // Types `texto` in the customer field and picks the first match.
    void elegirCliente(const QString &texto)
    {
        ClienteSearchField *campo = p->campoCliente();
        QVERIFY(campo);
        QSignalSpy resultados(campo, &ClienteSearchField::resultadosCambiados);
        campo->campo()->lineEdit()->setFocus();
        teclear(campo->campo()->lineEdit(), texto);
        QVERIFY(resultados.wait(10000));
        auto *tile = campo->panel()->findChild<AppSearchResultTile *>(QStringLiteral("resultado_0"));
        QVERIFY(tile);
        QTest::mouseClick(tile->findChild<OrvanePressable *>(), Qt::LeftButton);
        QTRY_VERIFY(p->cliente().has_value());
    }
    void buscarEnCatalogo(const QString &texto)
    {
        caja()->selectAll();
        QTest::keyClick(caja(), Qt::Key_Backspace);
        teclear(caja(), texto);
        const auto &lista = VentasScreen::catalogoEn(*ambito);
        QTRY_VERIFY_WITH_TIMEOUT(lista.state().consulta.busqueda == texto && !lista.state().cargando && lista.state().respondida, 10000);
    }
};
