// Gallery of the interface kit: every view in the light and the dark theme.
//   galeria_kit                 opens the gallery window (T switches the theme)
//   galeria_kit --capturar DIR  writes kit_<page>_<theme>.png into DIR and exits (the long-data
//                               table as kit_tabla_<size>_<theme>.png, at 1200 × 800, 1920 × 1080
//                               and 1200 × 800 with the large text)
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <tuple>

#include "theme/app_fonts.h"
#include "theme/app_loader.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "widgets/app_shell.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_date_field.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_table_view.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/eliminar_dialog.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

namespace {
// Builds a section heading in the sectionTitle style; the 12 px top and 4 px bottom margins put
// more room above a heading than between it and the group it opens.
QLabel *seccion(const QString &t)
{
    auto *l = AppType::etiqueta(t, AppTextStyle::sectionTitle);
    l->setContentsMargins(0, 12, 0, 4);
    return l;
}

// Lays the given widgets out in one row, each aligned to the top so widgets of different heights
// line up at their upper edge; the trailing stretch packs them to the left instead of spreading
// them over the page's width. Adding a widget to the layout reparents it to the returned row
// widget.
QWidget *fila(std::initializer_list<QWidget *> ws, int espacio = 12)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(espacio);
    // espacio defaults to 12 px; the badge row passes 8 and the card and field rows pass 16.
    for (QWidget *x : ws)
        h->addWidget(x, 0, Qt::AlignTop);
    h->addStretch(1);
    return w;
}

// Creates an empty page and hands its vertical layout back through the reference, so col is only
// usable after this call. The page fills its own background from the palette, whether it is shown
// as its own window or as a tab.
QWidget *pagina(QVBoxLayout *&col)
{
    auto *p = new QWidget;
    p->setAutoFillBackground(true);
    col = new QVBoxLayout(p);
    col->setContentsMargins(24, 16, 24, 24);
    col->setSpacing(8);
    return p;
}

// A coroutine that finishes at once, given as an async press handler so a button with an async
// action can be shown without doing any work.
QCoro::Task<> nada() { co_return; }

// Page of the header with its actions and KPI cards, the button variants, the status badges and
// two kinds of card; every `[] {}` is a handler that does nothing, while the three "Sin acción"
// buttons get no handler at all.
QWidget *paginaBotones()
{
    QVBoxLayout *col;
    QWidget *p = pagina(col);
    auto *h = new AppPageHeader(QStringLiteral("Clientes"), QStringLiteral("Quién compra y cuánto debe"));
    h->setOnBack([] {});
    h->addAction(AppButton::secondary(QStringLiteral("Exportar"), {.icono = QStringLiteral("download-simple"), .onPressed = [] {}}));
    h->addAction(AppButton::primary(QStringLiteral("Nuevo cliente"), {.icono = QStringLiteral("plus"), .onPressed = [] {}}));
    auto *k1 = new AppKpiCard(QStringLiteral("Total clientes"), QStringLiteral("1.234"), QStringLiteral("users"));
    // The KPI values cover a plain figure, a large amount, a negative amount under a long title
    // (k3) and a very large decimal amount (k4).
    auto *k2 = new AppKpiCard(QStringLiteral("Cartera total"), moneda::formatoMoneda(48250300), QStringLiteral("wallet"));
    k2->setChangePercent(12.34);
    k2->setCaption(QStringLiteral("vs. mes anterior"));
    // k2 and k3 get a rising and a falling series, and k4 a flat one with all values equal.
    k2->setSeries({3, 5, 4, 7, 6, 9, 11});
    auto *k3 = new AppKpiCard(QStringLiteral("Ventas anuladas en el periodo actual"), moneda::formatoMoneda(-2500),
                              QStringLiteral("receipt-x"));
    k3->setChangePercent(-4);
    k3->setSeries({9, 7, 8, 5, 4, 2});
    auto *k4 = new AppKpiCard(QStringLiteral("Inventario"), moneda::formatoMonedaDecimal(123456789012.5), QStringLiteral("package"));
    k4->setSeries({4, 4, 4, 4});
    h->addKpi(k1);
    h->addKpi(k2);
    h->addKpi(k3);
    h->addKpi(k4);
    col->addWidget(h);
    col->addWidget(seccion(QStringLiteral("Botones")));
    // First button row: each variant with a handler, one in its loading state, then primary,
    // secondary and ghost buttons with no handler.
    col->addWidget(fila({AppButton::primary(QStringLiteral("Guardar"), {.icono = QStringLiteral("floppy-disk"), .onPressed = [] {}}),
                         AppButton::secondary(QStringLiteral("Secundario"), {.onPressed = [] {}}),
                         AppButton::danger(QStringLiteral("Eliminar"), {.icono = QStringLiteral("trash"), .onPressed = [] {}}),
                         AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [] {}}),
                         AppButton::primary(QStringLiteral("Cargando"), {.onPressed = [] {}, .isLoading = true}),
                         AppButton::primary(QStringLiteral("Sin acción")),
                         AppButton::secondary(QStringLiteral("Sin acción")),
                         AppButton::ghost(QStringLiteral("Sin acción"))}));
    // Second row: small buttons, one using the async handler nada, a button held to 180 px whose
    // label is longer than that, an icon button, a bare icon and a loader of size 24.
    col->addWidget(fila({AppButton::primary(QStringLiteral("Pequeño"), {.icono = QStringLiteral("plus"), .onPressed = [] {}, .small = true}),
                         AppButton::secondary(QStringLiteral("Pequeño"), {.onPressedAsync = nada, .small = true}),
                         AppButton::primary(QStringLiteral("Texto muy largo que no cabe en el ancho"), {.onPressed = [] {}, .width = 180}),
                         OrvanePressable::botonIcono({.icono = QStringLiteral("gear"), .tam = 18, .tooltip = QStringLiteral("Ajustes"), .onTap = [] {}}),
                         new AppIconView(QStringLiteral("house"), 20), new AppLoader(24)}));
    col->addWidget(seccion(QStringLiteral("Estados y tarjetas")));
    // One badge for each Kind, then one with a custom color instead of a Kind; spacing 8 keeps the
    // badges close together.
    col->addWidget(fila({new AppStatusBadge(QStringLiteral("Activo"), AppStatusBadge::Kind::success),
                         new AppStatusBadge(QStringLiteral("Inactivo"), AppStatusBadge::Kind::error),
                         new AppStatusBadge(QStringLiteral("Pendiente"), AppStatusBadge::Kind::warning),
                         new AppStatusBadge(QStringLiteral("Informativo"), AppStatusBadge::Kind::info),
                         new AppStatusBadge(QStringLiteral("Ocupada"), QColor(QStringLiteral("#7C3AED")))}, 8));
    // A card with 20 px padding and a fixed 320 px width, next to an e1 surface with its own
    // padding, to compare the two containers side by side.
    auto *card = new AppCard(QMargins(20, 20, 20, 20));
    card->contenido()->addWidget(AppType::etiqueta(QStringLiteral("Tarjeta"), AppTextStyle::title));
    card->contenido()->addWidget(AppType::etiqueta(QStringLiteral("Contenido de la tarjeta en el estilo body."), AppTextStyle::body));
    card->setFixedWidth(320);
    auto *sup = new OrvaneSurface(OrvaneElevation::e1, 14);
    sup->setPadding(QMargins(18, 14, 18, 14));
    sup->contenido()->addWidget(AppType::etiqueta(QStringLiteral("Superficie e1 · Lexend"), AppTextStyle::headline));
    // A quantity with six decimals, to show how formatearCantidad renders a long fraction.
    sup->contenido()->addWidget(AppType::etiqueta(QStringLiteral("1 caja · 3 unidades · ") + cantidad::formatearCantidad(1234.123456),
                                                  AppTextStyle::caption));
    col->addWidget(fila({card, sup}, 16));
    col->addStretch(1);
    return p;
}

// Page of the text fields in their states (filled, currency-formatted, failing validation,
// disabled, multi-line, obscured with a suffix) plus the search bar, filters, search results,
// dropdowns and segmented controls.
QWidget *paginaCampos()
{
    QVBoxLayout *col;
    QWidget *p = pagina(col);
    col->addWidget(seccion(QStringLiteral("Campos de texto")));
    auto *nombre = new AppTextField(QStringLiteral("NOMBRE"), QStringLiteral("Nombre del cliente"));
    nombre->setIcono(QStringLiteral("user"));
    nombre->setText(QStringLiteral("Ana María Gómez"));
    auto *valor = new AppTextField(QStringLiteral("VALOR"), QStringLiteral("$ 0"));
    valor->setInputFormatters({moneda::MonedaInputFormatter{}});
    valor->setText(QStringLiteral("1250000"));
    auto *error = new AppTextField(QStringLiteral("CORREO"), QStringLiteral("correo@empresa.co"));
    error->setText(QStringLiteral("no-es-correo"));
    // The validator returns an empty string for a valid text and a message otherwise;
    // "no-es-correo" has no '@', so it yields "Correo no válido", and validar() runs it at once so
    // the page shows the error state without any typing.
    error->setValidator([](const QString &t) { return t.contains('@') ? QString() : QStringLiteral("Correo no válido"); });
    error->validar();
    auto *inactivo = new AppTextField(QStringLiteral("NIT"), QStringLiteral("900.123.456-7"));
    inactivo->setEnabled(false);
    // The four fields share a 260 px width so they line up in the row.
    for (auto *f : {nombre, valor, error, inactivo})
        f->setFixedWidth(260);
    col->addWidget(fila({nombre, valor, error, inactivo}, 16));
    auto *notas = new AppTextField(QStringLiteral("NOTAS"), QStringLiteral("Notas internas"));
    notas->setMaxLines(3);
    notas->setFixedWidth(400);
    auto *clave = new AppTextField(QStringLiteral("CONTRASEÑA"), QString());
    clave->setObscureText(true);
    clave->setText(QStringLiteral("secreta"));
    clave->setSuffix(OrvanePressable::botonIcono({.icono = QStringLiteral("eye"), .tam = 16, .tooltip = QStringLiteral("Mostrar"), .onTap = [] {}}));
    clave->setFixedWidth(260);
    col->addWidget(fila({notas, clave}, 16));
    col->addWidget(seccion(QStringLiteral("Búsqueda y filtros")));
    auto *barra = new AppSearchBar(QStringLiteral("Buscar por nombre, documento o teléfono"));
    barra->setText(QStringLiteral("gómez"));
    // The first filter has two options and no value; the second has a single option and a chosen
    // value, so both the empty and the selected look appear.
    auto *filtro = new AppFilterDropdown(QStringLiteral("Estado"), {{QStringLiteral("pendiente"), QStringLiteral("Pendiente")},
                                                                   {QStringLiteral("aprobada"), QStringLiteral("Aprobada")}});
    auto *filtro2 = new AppFilterDropdown(QStringLiteral("Estado"), {{QStringLiteral("pendiente"), QStringLiteral("Pendiente")}});
    filtro2->setValue(QStringLiteral("pendiente"));
    barra->addTrailing(filtro);
    barra->addTrailing(filtro2);
    col->addWidget(barra);
    auto *cliente = new AppSearchField(QStringLiteral("CLIENTE"), QStringLiteral("Buscar cliente"), QStringLiteral("user-circle"));
    cliente->setText(QStringLiteral("CONSUMIDOR FINAL"));
    // Text, setIsSet(true) and a clear callback together show the field with a chosen client.
    cliente->setIsSet(true);
    cliente->setOnClear([] {});
    cliente->setFixedWidth(320);
    auto *panel = new AppSearchResultsPanel;
    panel->setAncho(320);
    // The factory is called for indexes 0 to 2: i = 0 gives "Cliente 1" with "CC 1.020.300", and i
    // = 2 gives "Cliente 3" with "CC 1.020.302", since arg(i) is appended after "30".
    panel->setItems(3, [](int i) {
        return new AppSearchResultTile(QStringLiteral("user"), QStringLiteral("Cliente %1").arg(i + 1),
                                       QStringLiteral("CC 1.020.30%1").arg(i), [] {});
    });
    panel->setFooter(new AppSearchFooterButton(QStringLiteral("REGISTRAR NUEVO CLIENTE"), [] {}));
    // A results panel with no items, only its empty-state text, narrower at 260 px.
    auto *vacio = new AppSearchResultsPanel;
    vacio->setAncho(260);
    vacio->setEmptyText(QStringLiteral("No se encontraron resultados"));
    auto *colIzq = new QWidget;
    auto *ci = new QVBoxLayout(colIzq);
    ci->setContentsMargins(0, 0, 0, 0);
    ci->addWidget(cliente);
    auto *sede = new AppDropdownField(QStringLiteral("SEDE ORIGEN"), QStringLiteral("Selecciona..."));
    // Options are keyed by integers; setValue(2) picks "Norte". muni gets no options, only a
    // disabled hint.
    sede->setOptions({{1, QStringLiteral("Principal")}, {2, QStringLiteral("Norte")}});
    sede->setValue(2);
    auto *muni = new AppDropdownField(QStringLiteral("MUNICIPIO"), QStringLiteral("Selecciona..."));
    muni->setDisabledHint(QStringLiteral("Primero elige un departamento"));
    sede->setFixedWidth(320);
    muni->setFixedWidth(320);
    ci->addWidget(sede);
    ci->addWidget(muni);
    auto *seg = new AppSegmented({{QStringLiteral("light"), QStringLiteral("Claro"), QStringLiteral("sun")},
                                  {QStringLiteral("dark"), QStringLiteral("Oscuro"), QStringLiteral("moon")},
                                  {QStringLiteral("system"), QStringLiteral("Sistema"), QStringLiteral("desktop")}});
    seg->setSelected(QStringLiteral("dark"));
    seg->setFixedWidth(320);
    ci->addWidget(seg);
    // Here the options are keyed by doubles; 1.0 matches the middle option, "Normal".
    auto *seg2 = new AppSegmented({{0.9, QStringLiteral("Pequeña")}, {1.0, QStringLiteral("Normal")}, {1.15, QStringLiteral("Grande")}});
    seg2->setSelected(1.0);
    seg2->setFixedWidth(320);
    ci->addWidget(seg2);
    ci->addStretch(1);
    col->addWidget(fila({colIzq, panel, vacio}, 16));
    col->addStretch(1);
    return p;
}

// Page of the date fields and the table pieces. Both out-pointers are written before it returns
// and point to children of the returned page, so they stop being usable once that page is deleted.
QWidget *paginaFechasYTablas(AppDateField **abrir, form_fields::AppDateField **anios)
{
    QVBoxLayout *col;
    QWidget *p = pagina(col);
    col->addWidget(seccion(QStringLiteral("Fechas")));
    auto *fecha = new AppDateField(QStringLiteral("FECHA INICIO"));
    // 5 March 2024 lies inside the allowed range of 3 to 27 March.
    fecha->setValue(QDate(2024, 3, 5));
    fecha->setMinDate(QDate(2024, 3, 3));
    fecha->setMaxDate(QDate(2024, 3, 27));
    fecha->setFixedWidth(260);
    auto *vacia = new AppDateField(QStringLiteral("FECHA FIN (opcional)"));
    vacia->setFixedWidth(260);
    auto *nac = new form_fields::AppDateField(QStringLiteral("FECHA NACIMIENTO"));
    nac->setValue(QDate(1990, 7, 14));
    nac->setFixedWidth(260);
    auto *ing = new form_fields::AppDateField(QStringLiteral("FECHA INGRESO"));
    ing->setFixedWidth(260);
    auto *nacVacia = new form_fields::AppDateField(QStringLiteral("FECHA NACIMIENTO"));
    // A field with no value but a suggested year of 1996; this is the one handed back through
    // anios, whose years page main pictures.
    nacVacia->setAnioSugerido(1996);
    nacVacia->setFixedWidth(260);
    col->addWidget(fila({fecha, vacia, nac, ing, nacVacia}, 16));
    *abrir = fecha;
    *anios = nacVacia;
    // Leaves empty room under the date row, where main opens fecha's calendar before grabbing the
    // page.
    col->addSpacing(330);
    col->addWidget(seccion(QStringLiteral("Tabla")));
    auto *celdas = new QWidget;
    auto *hc = new QHBoxLayout(celdas);
    hc->setContentsMargins(0, 0, 0, 0);
    auto *c1 = AppTableCell::numeric(moneda::formatoMoneda(1234567));
    // A negative amount drawn in the danger color; c3 gets only 90 px for a long decimal figure,
    // narrower than the other two cells.
    auto *c2 = AppTableCell::numeric(moneda::formatoMoneda(-2500), &OrvaneColors::danger, true);
    auto *c3 = AppTableCell::numeric(moneda::formatoMonedaDecimal(987654321.5));
    c1->setFixedWidth(140);
    c2->setFixedWidth(140);
    c3->setFixedWidth(90);
    hc->addWidget(c1);
    hc->addWidget(c2);
    hc->addWidget(c3);
    hc->addWidget(new AppRowActionButton(QStringLiteral("pencil-simple"), &OrvaneColors::accent, QStringLiteral("Editar"), [] {}));
    // The delete action gets nullptr as its handler, unlike the edit action's empty lambda.
    hc->addWidget(new AppRowActionButton(QStringLiteral("trash"), &OrvaneColors::danger, QStringLiteral("Eliminar"), nullptr));
    hc->addStretch(1);
    col->addWidget(celdas);
    auto *esq = new TableSkeleton({10, 20, 20, 14, 16}, 3);
    col->addWidget(esq);
    // Three paginators; the third argument is 137 when total is 3, otherwise total * 50 - 13: 487
    // for (4, 10) and 387 for (1, 8).
    for (auto [pg, total] : {std::pair{2, 3}, std::pair{4, 10}, std::pair{1, 8}}) {
        auto *pag = new AppPaginator;
        pag->setDatos(pg, total, total == 3 ? 137 : total * 50 - 13);
        col->addWidget(pag);
    }
    col->addStretch(1);
    return p;
}
}

// A list table with the longest realistic data: codes, 12-digit documents, names of 50 characters,
// badges, amounts up to $ 999.999.999 and the row's buttons.
QWidget *paginaTabla()
{
    // Same page setup as pagina(), written out here with the same margins and spacing.
    auto *p = new QWidget;
    p->setAutoFillBackground(true);
    auto *col = new QVBoxLayout(p);
    col->setContentsMargins(24, 16, 24, 24);
    col->setSpacing(8);
    col->addWidget(seccion(QStringLiteral("Tabla con datos largos")));
    struct Fila {
        QString codigo, documento, nombre, correo;
        bool activo;
        double saldo;
    };
    // One row with the longest values, one of medium length that is inactive, and one short row
    // with no email and a zero balance.
    const QList<Fila> filas = {
        {QStringLiteral("CLI-00001"), QStringLiteral("900123456789"), QStringLiteral("DISTRIBUIDORA DE ACEROS Y FERRETERÍA DEL VALLE SAS"),
         QStringLiteral("facturacion.electronica@distribuidoradeaceros.com.co"), true, 999999999},
        {QStringLiteral("CLI-00002"), QStringLiteral("1020304050"), QStringLiteral("María Fernanda de los Ángeles Castañeda Villamizar"),
         QStringLiteral("mafe.castaneda@correo.co"), false, 125000},
        {QStringLiteral("CLI-00003"), QStringLiteral("71555666"), QStringLiteral("Juan Gómez"), QString(), true, 0},
    };
    auto *modelo = new ModeloFilas<Fila>(
        {{QStringLiteral("CÓDIGO"), QStringLiteral("codigo"), 8},
         {QStringLiteral("IDENTIFICACIÓN"), QStringLiteral("id"), 11},
         {QStringLiteral("NOMBRE"), QStringLiteral("nombre"), 24},
         {QStringLiteral("EMAIL"), {}, 14},
         {QStringLiteral("ESTADO"), QStringLiteral("estado"), 9, Qt::AlignHCenter},
         {QStringLiteral("SALDO"), QStringLiteral("saldo"), 12, Qt::AlignRight},
         {QStringLiteral("ACCIONES"), {}, 8}},
        {.celda = [](const Fila &f, int c) -> AppCelda {
             // c follows the column list above, so 0 to 5 map to the data columns and the default
             // case serves the last column, ACCIONES.
             switch (c) {
             case 0: return AppCelda::leyenda(f.codigo);
             case 1: return AppCelda::de(f.documento, 600);
             case 2: return AppCelda::de(f.nombre.toUpper(), 700);
             // An empty email shows as "-", as in the third row.
             case 3: return AppCelda::de(f.correo.isEmpty() ? QStringLiteral("-") : f.correo, 400, &OrvaneColors::text2);
             case 4: return AppCelda::insignia(f.activo ? QStringLiteral("Activo") : QStringLiteral("Inactivo"),
                                               f.activo ? AppStatusBadge::Kind::success : AppStatusBadge::Kind::error);
             // A balance above zero is drawn in the danger color, zero or less in the success
             // color: 999999999 and 125000 give danger, Juan Gómez's 0 gives success.
             case 5: return AppCelda::cifra(moneda::formatoMoneda(f.saldo), f.saldo > 0 ? &OrvaneColors::danger : &OrvaneColors::success, true);
             default: return AppCelda::acciones();
             }
         },
         .atenuada = [](const Fila &f) { return !f.activo; },
         .acciones = [](const Fila &) {
             AccionesFila a;
             a.agregar({.nombre = QStringLiteral("editar"), .icono = QStringLiteral("pencil-simple"), .tooltip = QStringLiteral("Editar"), .alPulsar = [] {}});
             a.agregar({.nombre = QStringLiteral("eliminar"), .icono = QStringLiteral("trash"), .color = &OrvaneColors::danger,
                        .tooltip = QStringLiteral("Eliminar"), .alPulsar = [] {}});
             return a;
         }},
        p);
    modelo->setFilas(filas);
    auto *tarjeta = new AppCard(QMargins(2, 2, 2, 4));
    auto *vista = new AppTableView(tarjeta);
    vista->setAjustarAlContenido(true);
    vista->setFocusPolicy(Qt::NoFocus);   // no current row drawn in the picture
    vista->setModel(modelo);
    tarjeta->contenido()->addWidget(vista);
    col->addWidget(tarjeta);
    col->addStretch(1);
    return p;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // indexOf returns -1 when the flag is absent; args.value(i + 1) returns an empty string when
    // nothing follows the flag, so in both cases the gallery window opens instead.
    const int i = int(args.indexOf(QStringLiteral("--capturar")));
    const QString dir = i >= 0 ? args.value(i + 1) : QString();
    if (!dir.isEmpty()) {
        AppMotion::fijarReduccion(true);  // final states, no animation in the pictures
        // The result of mkpath is not checked; if the folder cannot be made, the saves below fail
        // and set ok to false.
        QDir().mkpath(dir);
        // Each save is written before "&& ok", so every picture is still attempted after an
        // earlier failure, and ok ends false if any one failed.
        bool ok = true;
        // The light theme first, then the dark one; the theme is applied before the pages are
        // built so new widgets take it on.
        for (bool oscuro : {false, true}) {
            aplicarTema(app, oscuro, false);
            const QString tema = oscuro ? QStringLiteral("oscuro") : QStringLiteral("claro");
            AppDateField *fecha = nullptr;
            form_fields::AppDateField *anios = nullptr;
            // The pages are built anew for each theme; fecha and anios are only set by the third
            // builder.
            const QList<QPair<QString, QWidget *>> paginas = {{QStringLiteral("botones"), paginaBotones()},
                                                               {QStringLiteral("campos"), paginaCampos()},
                                                               {QStringLiteral("fechas_tablas"), paginaFechasYTablas(&fecha, &anios)}};
            for (const auto &[nombre, w] : paginas) {
                w->resize(1280, 860);
                w->show();
                if (nombre == QStringLiteral("fechas_tablas"))
                    fecha->abrirCalendario();
                // Twenty passes of processEvents let pending layout and paint events settle before
                // the grab; with reduced motion there is no animation to wait for.
                for (int k = 0; k < 20; ++k)
                    app.processEvents();
                // For example kit_botones_claro.png for the first page in the light theme.
                ok = w->grab().save(dir + QStringLiteral("/kit_%1_%2.png").arg(nombre, tema)) && ok;
                if (nombre == QStringLiteral("fechas_tablas")) {
                    // The personal-date picker on its page of years.
                    fecha->cerrarCalendario();
                    anios->abrir();
                    for (int k = 0; k < 20; ++k)
                        app.processEvents();
                    ok = w->grab().save(dir + QStringLiteral("/kit_anios_%1.png").arg(tema)) && ok;
                }
                w->close();
                // Deleting the page also destroys fecha and anios, which are not used after this
                // point.
                delete w;
            }
            // The long-data table in a list screen's room (the window less the side menu) at the
            // two window sizes, and with the large text.
            for (const auto &[tam, escala, etiqueta] : {std::tuple{QSize(1200 - AppShell::kAnchoBarra, 800), 1.0, QStringLiteral("1200x800")},
                                                        std::tuple{QSize(1920 - AppShell::kAnchoBarra, 1080), 1.0, QStringLiteral("1920x1080")},
                                                        std::tuple{QSize(1200 - AppShell::kAnchoBarra, 800), 1.3, QStringLiteral("1200x800_grande")}}) {
                // The text scale is set before the theme is applied again, so the table built next
                // uses 1.3 in the large-text case.
                AppTheme::fijarEscalaTexto(escala);
                aplicarTema(app, oscuro, false);
                QWidget *w = paginaTabla();
                w->resize(tam);
                w->show();
                for (int k = 0; k < 20; ++k)
                    app.processEvents();
                ok = w->grab().save(dir + QStringLiteral("/kit_tabla_%1_%2.png").arg(etiqueta, tema)) && ok;
                delete w;
            }
            // Back to scale 1.0 and the theme applied once more, so the dialog picture and the
            // next theme's pages use normal text.
            AppTheme::fijarEscalaTexto(1.0);
            aplicarTema(app, oscuro, false);
            // Dialog and toasts over a plain window.
            auto *ventana = new QWidget;
            ventana->setAutoFillBackground(true);
            ventana->resize(1100, 640);
            auto *vc = new QVBoxLayout(ventana);
            vc->addWidget(AppType::etiqueta(QStringLiteral("Ventana de fondo"), AppTextStyle::pageTitle));
            vc->addStretch(1);
            ventana->show();
            // Two coroutines handed to confirmarEliminacion: one returns an object with
            // puede_eliminar false and a motivo, the other an object with success true.
            auto verificar = []() -> QCoro::Task<QJsonObject> {
                co_return QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Ana María Gómez")},
                                      {QStringLiteral("puede_eliminar"), false},
                                      {QStringLiteral("motivo"), QStringLiteral("Tiene Ventas Registradas")}};
            };
            auto accion = []() -> QCoro::Task<QJsonObject> { co_return QJsonObject{{QStringLiteral("success"), true}}; };
            eliminar_dialog::confirmarEliminacion(verificar, ventana, accion, QStringLiteral("cliente"));
            OrvaneToast::success(ventana, QStringLiteral("Cliente guardado correctamente"));
            OrvaneToast::warning(ventana, QStringLiteral("Faltan datos obligatorios"));
            OrvaneToast::error(ventana, QStringLiteral("No se pudo guardar el cliente"),
                               QStringLiteral("Error de conexión: el servidor no respondió a tiempo"));
            // Toasts keep their own entry time under reduced motion.
            QEventLoop espera;
            // The single shot quits the local loop after 400 ms; exec runs events and timers in
            // real time until then, which a fixed count of processEvents passes does not wait for.
            QTimer::singleShot(400, &espera, &QEventLoop::quit);
            espera.exec();
            // For example kit_dialogo_oscuro.png for the dark theme.
            ok = ventana->grab().save(dir + QStringLiteral("/kit_dialogo_%1.png").arg(tema)) && ok;
            delete ventana;
            // Drains events left over from the dialog and toasts before the next theme is applied.
            for (int k = 0; k < 10; ++k)
                app.processEvents();
        }
        // Exit code 0 only when every picture was saved.
        return ok ? 0 : 1;
    }
    // Window mode starts in the light theme with the normal text scale.
    aplicarTema(app, false, false);
    auto *tabs = new QTabWidget;
    // These pointers exist only because paginaFechasYTablas writes them; nothing here uses them.
    AppDateField *fecha = nullptr;
    form_fields::AppDateField *anios = nullptr;
    tabs->addTab(paginaBotones(), QStringLiteral("Botones y tarjetas"));
    tabs->addTab(paginaCampos(), QStringLiteral("Campos"));
    tabs->addTab(paginaFechasYTablas(&fecha, &anios), QStringLiteral("Fechas y tablas"));
    tabs->addTab(paginaTabla(), QStringLiteral("Tabla con datos largos"));
    tabs->resize(1280, 860);
    tabs->show();
    // The shortcut is parented to the tab widget, so it works while that window is active.
    auto *atajo = new QShortcut(QKeySequence(QStringLiteral("T")), tabs);
    // Each press switches to the opposite of the current theme; app is captured by reference,
    // which holds because app outlives the event loop started below.
    QObject::connect(atajo, &QShortcut::activated, [&app] { aplicarTema(app, !AppTheme::oscuro(), false); });
    return app.exec();
}
