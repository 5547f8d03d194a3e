#pragma once
// The spreadsheet a business fills to migrate its customers, products and suppliers from another
// system: an instructions sheet and one data sheet per entity the business mode offers (the
// labels, which are also the sheet names: "Clientes", "Productos", "Proveedores"). The import page
// uploads it filled; the server reads the sheets by name and the columns by the texts of row 1.
//
//   const QString ruta = co_await PlantillaImportacion::generar({"Clientes", "Productos"});   // saved and opened
//   PlantillaImportacion::enumerar({"Clientes", "Productos", "Proveedores"})  -> "Clientes, Productos y Proveedores"
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QCoroTask>

#include <xlsxwriter.h>

class PlantillaImportacion {
public:
    // Builds the workbook for the labels, saves it in the download folder (else the documents
    // folder) as "plantilla_importacion_orvane_<fecha>_<hora>.xlsx", opens it, and completes with
    // the saved path. Throws ErrorExportacion when writing or saving fails.
    static QCoro::Task<QString> generar(QStringList labels);
    // The workbook as XLSX bytes (empty when the encoder gives nothing).
    static QByteArray construir(const QStringList &labels);
    // The lines of the instructions sheet, in order.
    static QStringList lineasInstrucciones(const QStringList &labels);
    // "" / "Clientes" / "Clientes y Productos" / "Clientes, Productos y Proveedores".
    static QString enumerar(const QStringList &nombres);

    // One column of a data sheet: its header, whether it is required, and the example row's value
    // (a double is written as a number, a text as text).
    struct Columna {
        QString encabezado;
        bool obligatoria = false;
        QVariant ejemplo;
    };
    // The columns of a data sheet, in order; empty for an unknown label.
    static const QList<Columna> &columnas(const QString &label);

private:
    static void _hojaInstrucciones(lxw_workbook *libro, const QStringList &labels);
    static void _hojaDatos(lxw_workbook *libro, const QString &label, const QList<Columna> &columnas);
};
