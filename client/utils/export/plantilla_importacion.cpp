/*
 * Builds the xlsx template users fill in to import clients, products and suppliers. It has an
 * instructions sheet whose text adapts to the kinds asked for, then one data sheet per chosen kind
 * with a coloured header row and an example row. Each kind's columns come from a fixed static
 * table. construir assembles the workbook through libro_xlsx, and generar saves it under a
 * timestamped name and opens it.
 */
#include "utils/export/plantilla_importacion.h"

#include "utils/export/guardar_archivo.h"
#include "utils/export/guardar_archivo_io.h"
#include "utils/export/libro_xlsx.h"

namespace {
// Reads each literal as UTF-8, so accented letters in headers and instructions stay intact.
QString s(const char *t) { return QString::fromUtf8(t); }

// These labels serve both as sheet names and as the keys the caller's list is matched against,
// exactly and case-sensitively.
const QString kClientes = QStringLiteral("Clientes");
const QString kProductos = QStringLiteral("Productos");
const QString kProveedores = QStringLiteral("Proveedores");

constexpr lxw_color_t kObligatoria = 0xFFE0B2;   // orange
constexpr lxw_color_t kOpcional = 0xE8EAF6;      // lilac
constexpr lxw_color_t kEjemplo = 0x9E9E9E;       // grey
}

const QList<PlantillaImportacion::Columna> &PlantillaImportacion::columnas(const QString &label)
{
    // Numeric examples are double literals (0.0, 1.0), so their QVariant holds a Double and
    // reaches the sheet as a number; an int would take the text branch and be written as text.
    static const QList<Columna> clientes = {
        {s("nombre"), true, s("Paola Quintero")},
        {s("identificacion"), true, s("1020304050")},
        {s("tipo_persona"), false, s("natural")},
        {s("email"), false, s("paola.quintero@example.com")},
        {s("telefono"), false, s("3001234567")},
        {s("departamento"), false, s("Antioquia")},
        {s("ciudad"), false, s("Medellín")},
        {s("direccion"), false, s("Cra 45 #10-20")},
        {s("cupo_credito"), false, 0.0},
    };
    static const QList<Columna> productos = {
        {s("nombre"), true, s("Gaseosa 1.5L")},
        {s("precio_venta"), true, 3500.0},
        {s("iva"), false, 19.0},
        {s("codigo_barras"), false, s("7701234567890")},
        {s("referencia"), false, s("GAS-1500")},
        {s("unidad_medida"), false, s("Unidad")},
        {s("unidades_por_empaque"), false, 1.0},
        {s("permite_menudeo"), false, s("NO")},
        {s("stock_inicial"), false, 50.0},
        {s("ultimo_costo"), false, 2500.0},
    };
    static const QList<Columna> proveedores = {
        {s("nit"), true, s("900123456")},
        {s("nombre_empresa"), true, s("Surtidora Lucero S.A.S.")},
        {s("tipo_persona"), false, s("juridica")},
        {s("departamento"), false, s("Antioquia")},
        {s("ciudad"), false, s("Medellín")},
        {s("direccion"), false, s("Cll 30 #40-50")},
        {s("vendedor_nombre"), false, s("Iván Arrieta")},
        {s("vendedor_telefono"), false, s("3009876543")},
        {s("vendedor_email"), false, s("ivan.arrieta@example.com")},
        {s("obligado_facturar"), false, s("SI")},
    };
    // Any other label gets this empty list, and _hojaDatos then writes a sheet with no columns.
    static const QList<Columna> ninguna;
    if (label == kClientes)
        return clientes;
    if (label == kProductos)
        return productos;
    if (label == kProveedores)
        return proveedores;
    return ninguna;
}

QString PlantillaImportacion::enumerar(const QStringList &nombres)
{
    // Example: {"Clientes"} gives "Clientes"; {"Clientes", "Productos", "Proveedores"} gives
    // "Clientes, Productos y Proveedores"; an empty list gives an empty text.
    if (nombres.size() <= 1)
        return nombres.value(0);
    return QStringList(nombres.mid(0, nombres.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" y ") + nombres.last();
}

QStringList PlantillaImportacion::lineasInstrucciones(const QStringList &labels)
{
    const bool clientes = labels.contains(kClientes);
    const bool productos = labels.contains(kProductos);
    const bool proveedores = labels.contains(kProveedores);
    QStringList l;
    l << s("PLANTILLA DE MIGRACIÓN — ORVANE VEL") << QString() << s("Cómo usarla:");
    // The wording is singular or plural by the number of labels, and the hint about leaving a
    // sheet empty appears only with two or more.
    if (labels.size() == 1)
        l << s("1. Llena la hoja ") + labels.first() + s(" con tus datos.");
    else
        l << s("1. Llena las hojas ") + enumerar(labels) + s(" con tus datos.");
    if (labels.size() >= 2)
        l << s("   Puedes dejar vacía o borrar la hoja que no necesites migrar.");
    l << s("2. No cambies ni borres los nombres de las columnas (fila 1).")
      << s("   Las columnas en NARANJA son obligatorias; las lila son opcionales.")
      << s("3. Borra la fila de ejemplo (en gris cursiva) antes de subir el archivo.");
    // Only the chosen kinds' code prefixes are listed, in this fixed order whatever order the
    // labels came in.
    QStringList prefijos;
    if (clientes)
        prefijos << s("CLT-");
    if (productos)
        prefijos << s("PR-");
    if (proveedores)
        prefijos << s("PROV-");
    l << s("4. No inventes códigos comerciales (") + prefijos.join(QStringLiteral(", ")) + s("): el sistema los genera solo.")
      << s("5. Sube el archivo en Configuración → Migración de datos. Primero se")
      << s("   valida todo (sin guardar nada); si hay errores, corrígelos ahí mismo")
      << s("   y vuelve a subir el archivo. Si algo ya existe, se omite sin error")
      << s("   — puedes volver a subir el mismo archivo sin miedo a duplicar.") << QString() << s("Notas por hoja:");
    if (clientes)
        l << s("- Clientes: \"identificacion\" es obligatoria y debe ser única (cédula/NIT).");
    if (productos)
        l << s("- Productos: \"precio_venta\" es el precio al público CON IVA incluido.")
          << s("  \"ultimo_costo\" es el costo de compra SIN IVA (el neto de la factura")
          << s("  del proveedor): el IVA de una compra es descontable, no hace parte del costo.")
          << s("  \"iva\" acepta 19, 5 o 0 (queda en 19% si lo dejas vacío).")
          << s("  \"permite_menudeo\" y \"obligado_facturar\" aceptan SI/NO.");
    if (proveedores)
        l << s("- Proveedores: \"nit\" es la clave para no duplicar el mismo proveedor.");
    // The closing list mentions payables only when suppliers are included, and purchase history
    // only when products are.
    l << QString() << s("Fuera de esta migración (se configuran después, dentro de la app):")
      << (proveedores ? s("- Saldos de cartera (cuentas por cobrar/pagar).") : s("- Saldos de cartera (cuentas por cobrar)."))
      << s("- Datos fiscales de facturación electrónica (DIAN).")
      << (productos ? s("- Historial de ventas o compras.") : s("- Historial de ventas."));
    return l;
}

void PlantillaImportacion::_hojaInstrucciones(lxw_workbook *libro, const QStringList &labels)
{
    lxw_worksheet *hoja = workbook_add_worksheet(libro, "Instrucciones");
    lxw_format *titulo = workbook_add_format(libro);
    format_set_bold(titulo);
    format_set_font_size(titulo, 14);
    // Column A is 90 characters wide so each instruction line reads in one cell. Each line gets
    // its own row, and only row 0 takes the bold 14-point format.
    worksheet_set_column(hoja, 0, 0, 90, nullptr);
    const QStringList lineas = lineasInstrucciones(labels);
    for (int i = 0; i < lineas.size(); ++i)
        worksheet_write_string(hoja, lxw_row_t(i), 0, lineas.at(i).toUtf8().constData(), i == 0 ? titulo : nullptr);
}

void PlantillaImportacion::_hojaDatos(lxw_workbook *libro, const QString &label, const QList<Columna> &cols)
{
    lxw_worksheet *hoja = workbook_add_worksheet(libro, label.toUtf8().constData());
    // Makes one bold, solid-fill format per header colour; a new pair is made for each sheet.
    const auto cabecera = [libro](lxw_color_t fondo) {
        lxw_format *f = workbook_add_format(libro);
        format_set_bold(f);
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, fondo);
        return f;
    };
    lxw_format *obligatoria = cabecera(kObligatoria);
    lxw_format *opcional = cabecera(kOpcional);
    lxw_format *ejemplo = workbook_add_format(libro);
    format_set_italic(ejemplo);
    format_set_font_color(ejemplo, kEjemplo);
    // Guarded because with no columns cols.size() - 1 would be -1, converted to an unsigned column
    // index.
    if (!cols.isEmpty())
        worksheet_set_column(hoja, 0, lxw_col_t(cols.size() - 1), 20, nullptr);
    for (int c = 0; c < cols.size(); ++c) {
        const Columna &col = cols.at(c);
        // Row 0 holds the headers in the required or optional colour. Row 1 holds the example in
        // grey italics, which the instructions tell users to delete.
        worksheet_write_string(hoja, 0, lxw_col_t(c), col.encabezado.toUtf8().constData(), col.obligatoria ? obligatoria : opcional);
        if (col.ejemplo.typeId() == QMetaType::Double)
            worksheet_write_number(hoja, 1, lxw_col_t(c), col.ejemplo.toDouble(), ejemplo);
        else
            worksheet_write_string(hoja, 1, lxw_col_t(c), col.ejemplo.toString().toUtf8().constData(), ejemplo);
    }
}

QByteArray PlantillaImportacion::construir(const QStringList &labels)
{
    // libxlsxwriter starts a workbook without sheets, so no default "Sheet1" is left to remove.
    return libro_xlsx::construir([&](lxw_workbook *libro) {
        _hojaInstrucciones(libro, labels);
        // Sheets follow this fixed order, not the order of labels. A label outside the three gets
        // no sheet, though it still appears in the instructions' list.
        for (const QString &label : {kClientes, kProductos, kProveedores})
            if (labels.contains(label))
                _hojaDatos(libro, label, columnas(label));
    });
}

QCoro::Task<QString> PlantillaImportacion::generar(QStringList labels)
{
    // Built before saving, so an ErrorExportacion from the workbook reaches the caller before any
    // file name is reserved.
    const QByteArray bytes = construir(labels);
    co_return co_await guardar_archivo_io::guardarYAbrir(
        guardar_archivo::nombreArchivoUnico(QStringLiteral("plantilla_importacion_orvane"), QStringLiteral("xlsx")), bytes);
}
