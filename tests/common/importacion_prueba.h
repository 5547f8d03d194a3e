#pragma once
// The spreadsheet import from the tests' side: the template's sheets filled with generated rows,
// and the multipart upload the program sends.
#include "libro_prueba.h"
#include "servidor_prueba.h"

namespace importacion_prueba {
// Row 1 of each sheet of the template.
QVariantList cabeceraClientes();
QVariantList cabeceraProductos();
QVariantList cabeceraProveedores();

// Row i (from 0) of a generated migration: distinct document numbers, barcodes and NITs, plausible
// contacts and locations; product i has opening stock i % 40 + 1.
QVariantList filaCliente(int i);
QVariantList filaProducto(int i);
QVariantList filaProveedor(int i);

// The template's three data sheets (and its instructions sheet) with that many generated rows.
QList<libro_prueba::Hoja> migracion(int clientes, int productos, int proveedores);

// multipart/form-data with the one file part "archivo"; `contentType` receives the header value.
QByteArray cuerpoMultipart(const QByteArray &archivo, const QString &nombre, QByteArray *contentType);

// POST /api/importacion/<id>/excel?confirmar=0|1 as the business's administrator, and then, when
// the upload became a job (202), its state until it ends: the answer is then the job's own status
// and body, as if the upload had answered them itself.
RespuestaHttp subir(ClienteHttp &http, const NegocioPrueba &n, const QByteArray &archivo, bool confirmar,
                    const QByteArray &claveIdempotencia = {}, const QString &nombre = QStringLiteral("migracion.xlsx"));
// Only the POST.
RespuestaHttp iniciar(ClienteHttp &http, const NegocioPrueba &n, const QByteArray &archivo, bool confirmar,
                      const QByteArray &claveIdempotencia = {}, const QString &nombre = QStringLiteral("migracion.xlsx"));
// Polls the job's state until it ends (each state read handed to `alSondear`); the job's answer as
// `subir` gives it, or the failed state read.
RespuestaHttp esperar(ClienteHttp &http, const NegocioPrueba &n, const QString &idTrabajo,
                      const std::function<void(const QJsonObject &)> &alSondear = {});
}
