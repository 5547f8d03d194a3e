// The credit-note and debit-note lists against the real server, with notes in every DIAN state
// made through the server's simulated provider: badges, the detail of a note, the figures and the
// search, the emission retry of a rejected note (administrators only); and, against a scripted
// server, a failed load and an answer overtaken by a newer search.
#include "apoyo_suite.h"
#include "apoyo_listas.h"
#include "apoyo_pantallas.h"
#include "apoyo_ventas.h"
#include "servidor_simulado.h"

#include "screens/notas_screen.h"
#include "utils/constantes.h"
#include "utils/moneda.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_list_page.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"

#include <QJsonArray>
#include <QLabel>

Q_DECLARE_METATYPE(ClaseNota)

namespace {
template<class S>
struct Pantalla : PantallaPrueba<S> {
    explicit Pantalla(const NegocioPrueba &n) : PantallaPrueba<S>(n) { QVERIFY(this->cargada()); }
    explicit Pantalla(const UsuarioSesion &u) : PantallaPrueba<S>(std::nullopt, u) {}
    FilaTabla nota(const QJsonObject &o) const
    {
        const QString clave = o.contains("id_nota_credito") ? QStringLiteral("id_nota_credito") : QStringLiteral("id_nota_debito");
        return this->fila(QStringLiteral("nota_%1").arg(o.value(clave).toInteger()));
    }
    AppSearchBar *buscador() const { return this->p->pagina()->buscador(); }
    QString etiquetaDe(const QString &nombre) const
    {
        auto *l = this->modal() ? this->modal()->template findChild<QLabel *>(nombre) : nullptr;
        return l ? l->text() : QStringLiteral("<none>");
    }
    QString valorDe(const QString &nombre) const
    {
        auto *f = this->modal() ? this->modal()->template findChild<AppFilaDato *>(nombre) : nullptr;
        return f ? f->etiqueta() + QStringLiteral(" = ") + f->valor() : QStringLiteral("<none>");
    }
};

template<class S>
void buscar(Pantalla<S> &s, const QString &texto)
{
    QLineEdit *l = s.buscador()->lineEdit();
    l->setFocus();
    l->selectAll();
    QVERIFY(s.tras([&] { teclear(l, texto); }));
}

QString codigo(const QJsonObject &o) { return o.value(QStringLiteral("codigo_comercial")).toString(); }
}

class TstNotasScreen : public SuitePantallas {
    Q_OBJECT
    TiendaPrueba t_;
    QJsonObject ventaInterna_, ventaEmitida_;
    // Credit notes by state, and debit notes by state.
    QHash<QString, QJsonObject> creditos_, debitos_;
    NegocioPrueba cajero_;

private slots:
    void initTestCase()
    {
        QVERIFY2(iniciar(QStringLiteral("notas_pantalla")), qPrintable(fallo_));
        t_ = TiendaPrueba::abrir(*srv_, *http_, QStringLiteral("notaspant"));

        // An internal sale gives internal notes; an issued invoice gives notes that travel to DIAN,
        // each in the state the provider answers.
        ventaInterna_ = t_.vender(3);
        creditos_.insert(QStringLiteral("interna"), t_.notaCredito(ventaInterna_, 1));
        debitos_.insert(QStringLiteral("interna"), t_.notaDebito(ventaInterna_, QStringLiteral("efectivo")));
        ventaEmitida_ = t_.vender(8, {.electronica = true});
        QCOMPARE(ventaEmitida_.value("estado_dian").toString(), QStringLiteral("emitida"));
        creditos_.insert(QStringLiteral("emitida"), t_.notaCredito(ventaEmitida_, 1));
        debitos_.insert(QStringLiteral("emitida"), t_.notaDebito(ventaEmitida_, QStringLiteral("no_efectivo")));
        t_.simulacion() = QStringLiteral("sin_respuesta");
        creditos_.insert(QStringLiteral("pendiente"), t_.notaCredito(ventaEmitida_, 1));
        debitos_.insert(QStringLiteral("pendiente"), t_.notaDebito(ventaEmitida_, QStringLiteral("no_efectivo")));
        t_.simulacion() = QStringLiteral("rechazar");
        creditos_.insert(QStringLiteral("rechazada"), t_.notaCredito(ventaEmitida_, 1));
        // Last: a charge left on the receivable makes the sale one with money owed.
        debitos_.insert(QStringLiteral("rechazada"), t_.notaDebito(ventaEmitida_, QStringLiteral("cxc")));
        t_.simulacion() = QStringLiteral("normal");
        for (const QString &e : {QStringLiteral("emitida"), QStringLiteral("rechazada"), QStringLiteral("pendiente")}) {
            QCOMPARE(creditos_.value(e).value("estado_dian").toString(), e);
            QCOMPARE(debitos_.value(e).value("estado_dian").toString(), e);
        }
        QVERIFY(creditos_.value("interna").value("estado_dian").isUndefined() || creditos_.value("interna").value("estado_dian").isNull());

        cajero_ = crearUsuarioConRol(*srv_, *http_, t_.n, QStringLiteral("cajero_notas"), QStringLiteral("Cajero"),
                                     matrizPermisos({{"NOTAS_CREDITO", {"ver"}}, {"NOTAS_DEBITO", {"ver"}}}));
        QVERIFY(cajero_.idNegocio > 0);
    }

    void init()
    {
        constantes::fijarDireccionServidor(srv_->url());
        Espera::modoManual(false);
    }

    void cleanupTestCase() { terminar(); }

    // Every note shows its DIAN state: issued, rejected, queued, or an internal document; a debit
    // note's detail says how its charge is collected.
    void estadosDian_data()
    {
        QTest::addColumn<ClaseNota>("clase");
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QString>("insignia");
        QTest::addColumn<QString>("cobro");
        QTest::newRow("crédito emitida") << ClaseNota::credito << "emitida" << "Emitida DIAN" << "";
        QTest::newRow("crédito rechazada") << ClaseNota::credito << "rechazada" << "Rechazada" << "";
        QTest::newRow("crédito en cola") << ClaseNota::credito << "pendiente" << "En cola DIAN" << "";
        QTest::newRow("crédito interna") << ClaseNota::credito << "interna" << "Interna" << "";
        QTest::newRow("débito emitida") << ClaseNota::debito << "emitida" << "Emitida DIAN" << "Otro medio";
        QTest::newRow("débito rechazada") << ClaseNota::debito << "rechazada" << "Rechazada" << "Pendiente";
        QTest::newRow("débito en cola") << ClaseNota::debito << "pendiente" << "En cola DIAN" << "Otro medio";
        QTest::newRow("débito interna") << ClaseNota::debito << "interna" << "Interna" << "Efectivo";
    }
    void estadosDian()
    {
        QFETCH(ClaseNota, clase);
        QFETCH(QString, estado);
        QFETCH(QString, insignia);
        QFETCH(QString, cobro);
        const QJsonObject nota = (clase == ClaseNota::credito ? creditos_ : debitos_).value(estado);
        const auto revisar = [&](auto &s) {
            const FilaTabla f = s.nota(nota);
            QVERIFY(f);
            QCOMPARE(f.texto("estado"), insignia);
            QCOMPARE(f.texto("codigo"), codigo(nota));
            const QJsonObject venta = estado == QStringLiteral("interna") ? ventaInterna_ : ventaEmitida_;
            QCOMPARE(f.texto("factura"), codigo(venta));
            QCOMPARE(f.texto("cliente"), estado == QStringLiteral("interna") ? QStringLiteral("Consumidor Final") : QStringLiteral("Cliente 900500600"));
            QCOMPARE(f.texto("total"), moneda::formatoMoneda(nota.value("total").toDouble()));
            QCOMPARE(f.texto("fecha"), QDateTime::fromString(nota.value("fecha").toString(), Qt::ISODate).toString("dd/MM/yyyy HH:mm"));
            f.pulsar();
            QTRY_VERIFY(s.modal());
            auto *badge = s.modal()->template findChild<AppStatusBadge *>(QStringLiteral("insigniaDian"));
            QVERIFY(badge);
            QCOMPARE(badge->accessibleName(), insignia);
            auto *badgeCobro = s.modal()->template findChild<AppStatusBadge *>(QStringLiteral("insigniaCobro"));
            QCOMPARE(badgeCobro ? badgeCobro->accessibleName() : QString(), cobro);
            // Only a rejected note can be sent again (and this user is the administrator).
            QCOMPARE(bool(botonTexto(s.modal(), QStringLiteral("Reintentar emisión"))), estado == QStringLiteral("rechazada"));
        };
        if (clase == ClaseNota::credito) {
            Pantalla<NotasCreditoScreen> s(t_.n);
            revisar(s);
        } else {
            Pantalla<NotasDebitoScreen> s(t_.n);
            revisar(s);
        }
    }

    // The detail of a note reads the row as it came: title, the sale and the concept, the DIAN
    // number and code, the remark, the lines and the amounts, and DIAN's message of a rejection.
    void detalle()
    {
        const QJsonObject nc = creditos_.value("rechazada");
        Pantalla<NotasCreditoScreen> s(t_.n);
        s.nota(nc).pulsar();
        QTRY_VERIFY(s.modal());
        QCOMPARE(s.modal()->titulo(), codigo(nc));
        QVERIFY(s.modal()->findChild<QLabel *>() != nullptr);
        QCOMPARE(NotasScreen::subtituloDetalle(NotaCredito::fromJson(nc)),
                 QStringLiteral("Sobre %1 · Devolución parcial de los bienes y/o no aceptación parcial del servicio").arg(codigo(ventaEmitida_)));
        QCOMPARE(s.etiquetaDe("clienteNota"), QStringLiteral("Cliente: Cliente 900500600"));
        QCOMPARE(s.etiquetaDe("lineaDian").remove(QChar(0x200B)),
                 QStringLiteral("N° DIAN: %1  ·  CUDE: %2").arg(nc.value("numero_dian").toString(), nc.value("cude").toString()));
        QCOMPARE(s.etiquetaDe("descripcionNota"), QStringLiteral("Llegó con la carcasa rota"));
        QCOMPARE(s.valorDe("lineaNota"), QStringLiteral("Taladro percutor  x1 = $ 238.000"));
        QCOMPARE(s.valorDe("subtotal"), QStringLiteral("Subtotal = $ 200.000"));
        QCOMPARE(s.valorDe("iva"), QStringLiteral("IVA = $ 38.000"));
        QCOMPARE(s.valorDe("totalNota"), QStringLiteral("Total acreditado = $ 238.000"));
        QVERIFY(s.etiquetaDe("textoMensajeDian").startsWith(QStringLiteral("Rechazado")));
        captura(s.ventana.get(), QStringLiteral("notas_credito_detalle.png"));
        s.modal()->pulsarCerrar();

        // A debit note: its concept lines, "Total cobrado"; an internal one has no DIAN line.
        Pantalla<NotasDebitoScreen> d(t_.n);
        d.nota(debitos_.value("interna")).pulsar();
        QTRY_VERIFY(d.modal());
        QCOMPARE(d.valorDe("lineaNota"), QStringLiteral("Transporte  x1 = $ 23.800"));
        QCOMPARE(d.valorDe("totalNota"), QStringLiteral("Total cobrado = $ 23.800"));
        QCOMPARE(d.etiquetaDe("lineaDian"), QStringLiteral("<none>"));
        QCOMPARE(d.etiquetaDe("descripcionNota"), QStringLiteral("<none>"));
        QCOMPARE(d.etiquetaDe("textoMensajeDian"), QStringLiteral("<none>"));
    }

    // The cards count the notes that match and add up the page shown; the search finds a note by
    // its code, its sale's code or its customer, and says so when nothing matches.
    void cifrasYBusqueda()
    {
        Pantalla<NotasCreditoScreen> s(t_.n);
        const qint64 total = s.p->lista().state().total;
        QCOMPARE(total, qint64(creditos_.size()));
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QString::number(total));
        double suma = 0;
        for (const QJsonObject &o : std::as_const(creditos_))
            suma += o.value("total").toDouble();
        QCOMPARE(s.kpi(QStringLiteral("kpiPagina")), moneda::formatoMoneda(suma));

        buscar(s, codigo(creditos_.value("pendiente")));
        QCOMPARE(s.p->lista().state().filas.size(), 1);
        QVERIFY(s.nota(creditos_.value("pendiente")));
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("1"));

        buscar(s, codigo(ventaInterna_));
        QCOMPARE(s.p->lista().state().filas.size(), 1);
        QVERIFY(s.nota(creditos_.value("interna")));

        buscar(s, QStringLiteral("900500600"));
        QCOMPARE(s.p->lista().state().filas.size(), 3);

        buscar(s, QStringLiteral("sin coincidencias"));
        QCOMPARE(s.p->pagina()->cuerpo(), AppListPage::Cuerpo::vacio);
        QCOMPARE(s.p->pagina()->vacio()->titulo(), QStringLiteral("Aún no hay notas crédito"));
        QVERIFY(!s.p->pagina()->paginador()->isVisible());
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("0"));

        // Clearing the box asks page 1 with an empty search again.
        RegistroPeticiones r;
        QVERIFY(s.tras([&] { pulsar(s.buscador()->findChild<QWidget *>(QStringLiteral("limpiarBusqueda"))); }));
        QVERIFY(r.consultas().contains(QStringLiteral("page=1&per_page=50&search=")));
        QCOMPARE(s.p->lista().state().filas.size(), creditos_.size());
    }

    // A note DIAN rejected, sent again once the provider accepts: the dialog closes, the server's
    // text shows, and the row reloads as issued. A cashier who may see the notes is offered no
    // retry (the server sends notes again for administrators only).
    void reintentoDeUnaNotaRechazada()
    {
        const QJsonObject venta = t_.vender(2, {.electronica = true});
        t_.simulacion() = QStringLiteral("rechazar");
        const QJsonObject nc = t_.notaCredito(venta, 1);
        t_.simulacion() = QStringLiteral("normal");
        QCOMPARE(nc.value("estado_dian").toString(), QStringLiteral("rechazada"));
        {
            Pantalla<NotasCreditoScreen> cajero(cajero_);
            QCOMPARE(cajero.nota(nc).texto("estado"), QStringLiteral("Rechazada"));
            cajero.nota(nc).pulsar();
            QTRY_VERIFY(cajero.modal());
            QVERIFY(!botonTexto(cajero.modal(), QStringLiteral("Reintentar emisión")));
        }
        Pantalla<NotasCreditoScreen> s(t_.n);
        s.nota(nc).pulsar();
        QTRY_VERIFY(s.modal());
        AppButton *b = botonTexto(s.modal(), QStringLiteral("Reintentar emisión"));
        QVERIFY(b);
        QVERIFY(s.tras([&] { pulsar(b); }));
        QTRY_VERIFY(!s.modal());
        QVERIFY2(hayToast(QStringLiteral("Documento validado por la DIAN"), OrvaneToast::Variante::success), qPrintable(toasts().join('|')));
        QTRY_COMPARE(s.nota(nc).texto("estado"), QStringLiteral("Emitida DIAN"));
        const QJsonObject enServidor = http_->get(QStringLiteral("/api/notas-credito/%1?page=1&search=%2").arg(t_.n.idNegocio).arg(codigo(nc)),
                                                  t_.n.access)
                                           .json.value("items").toArray().first().toObject();
        QCOMPARE(enServidor.value("estado_dian").toString(), QStringLiteral("emitida"));
    }

    // Pictures for review: both lists and a debit note's detail at 1200 × 800 and 1920 × 1080,
    // light and dark, and with the large text scale.
    void capturas()
    {
        const auto fotos = [&](const QSize &tam, const QString &sufijo) {
            {
                Pantalla<NotasCreditoScreen> s(t_.n);
                s.ventana->resize(tam);
                captura(s.ventana.get(), QStringLiteral("notas_credito_") + sufijo);
            }
            Pantalla<NotasDebitoScreen> d(t_.n);
            d.ventana->resize(tam);
            captura(d.ventana.get(), QStringLiteral("notas_debito_") + sufijo);
            d.nota(debitos_.value("rechazada")).pulsar();
            QTRY_VERIFY(d.modal());
            captura(d.ventana.get(), QStringLiteral("notas_debito_detalle_") + sufijo);
        };
        for (const bool oscuro : {false, true}) {
            aplicarTema(*qApp, oscuro, false);
            for (const QSize tam : {QSize(1200, 800), QSize(1920, 1080)})
                fotos(tam, QStringLiteral("%1x%2_%3.png").arg(tam.width()).arg(tam.height()).arg(oscuro ? "oscuro" : "claro"));
        }
        aplicarTema(*qApp, false, false);
        AppTheme::fijarEscalaTexto(1.3);
        fotos(QSize(1200, 800), QStringLiteral("letra_grande.png"));
        AppTheme::fijarEscalaTexto(1.0);
    }

    // Every failure reads alike, with "—" in both cards; "Reintentar" asks the same page and
    // search again and brings the rows.
    void falloDeCarga()
    {
        ServidorSimulado guion;
        bool falla = true;
        QList<QByteArray> consultas;
        guion.responder([&](const PeticionSimulada &p) {
            consultas << p.ruta;
            RespuestaSimulada r;
            if (falla) {
                r.status = 500;
                r.cuerpo = R"({"error": "fallo interno"})";
            } else {
                r.cuerpo = R"({"items": [{"id_nota_debito": 9, "codigo_comercial": "ND-000009", "total": 23800, "estado_dian": "emitida"}], "total": 61, "total_pages": 2})";
            }
            return r;
        });
        constantes::fijarDireccionServidor(guion.url());
        Pantalla<NotasDebitoScreen> s(UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        QVERIFY(s.cargada());
        QCOMPARE(s.p->pagina()->cuerpo(), AppListPage::Cuerpo::error);
        QCOMPARE(s.p->pagina()->panelError()->titulo(), QStringLiteral("No se pudo cargar la información"));
        QCOMPARE(s.p->pagina()->panelError()->detalle(), QStringLiteral("Verifica tu conexión e inténtalo de nuevo"));
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("—"));
        QCOMPARE(s.kpi(QStringLiteral("kpiPagina")), QStringLiteral("—"));
        falla = false;
        QVERIFY(s.tras([&] { pulsar(s.p->pagina()->panelError()->findChild<AppButton *>(QStringLiteral("reintentar"))); }));
        QCOMPARE(consultas.last(), QByteArray("/api/notas-debito/4?page=1&per_page=50&search="));
        QVERIFY(s.fila(QStringLiteral("nota_9")));
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("61"));
        QCOMPARE(s.kpi(QStringLiteral("kpiPagina")), QStringLiteral("$ 23.800"));
        QVERIFY(s.p->pagina()->paginador()->isVisible());
        // Page 2, then a letter typed: page 1 with the new text at once.
        QTRY_VERIFY(visible<QWidget>(s.p->pagina()->paginador(), QStringLiteral("page_2")));
        QVERIFY(s.tras([&] { pulsar(visible<QWidget>(s.p->pagina()->paginador(), QStringLiteral("page_2"))); }));
        QCOMPARE(consultas.last(), QByteArray("/api/notas-debito/4?page=2&per_page=50&search="));
        s.buscador()->lineEdit()->setFocus();
        QVERIFY(s.tras([&] { QTest::keyClick(s.buscador()->lineEdit(), 'x'); }));
        QCOMPARE(consultas.last(), QByteArray("/api/notas-debito/4?page=1&per_page=50&search=x"));
    }

    // Typing on: each change is one request for page 1, and an answer that arrives after the one
    // of a newer search is never shown.
    void respuestaAdelantada()
    {
        comprobarRespuestaAdelantada<NotasCreditoScreen>(
            [](const QByteArray &busqueda) {
                return QByteArray(R"({"items": [{"id_nota_credito": )") + (busqueda == "ab" ? "2" : "1") + R"(, "total": 1000}], "total": 1})";
            },
            [](const QByteArray &busqueda) { return QStringLiteral("nota_") + (busqueda == "ab" ? "2" : "1"); });
    }
};

QTEST_MAIN(TstNotasScreen)
#include "tst_notas_screen.moc"
