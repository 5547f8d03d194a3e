#pragma once
// A document written page by page: its content column arrives a piece at a time, each page is
// handed out as soon as it is full and is then dropped, so a document of thousands of pages never
// stands whole in memory. The pages are the very pages Documento lays out for the same content
// (Documento flows its sections through this), and EscritorPdf writes them as Documento::pdf does.
//
//   QSaveFile archivo(ruta);
//   archivo.open(QIODevice::WriteOnly);
//   pdf::EscritorPdf escritor(&archivo, titulo);
//   pdf::FlujoPaginas flujo(FormatoPagina::a4(), [&](const auto &pagina, const auto &pintar) { escritor.pagina(pagina, pintar); });
//   flujo.agregar(encabezado);
//   flujo.agregar(tabla(primerasFilas, opciones));           // header and first rows
//   flujo.continuarTabla(tabla(siguientesFilas, opciones)); // same widths, no header row
//   flujo.terminar();
//   escritor.terminar();
#include "pdf/documento_pdf.h"

class QPainter;

#include <functional>
#include <memory>

class QIODevice;

namespace pdf {

class FlujoPaginas {
public:
    // Paints one laid-out page with its top-left corner at the painter's origin, in points.
    using Pintura = std::function<void(QPainter &)>;
    using Salida = std::function<void(const Documento::Pagina &pagina, const Pintura &pintar)>;

    FlujoPaginas(const FormatoPagina &formato, Salida salida);
    ~FlujoPaginas();
    FlujoPaginas(const FlujoPaginas &) = delete;
    FlujoPaginas &operator=(const FlujoPaginas &) = delete;

    // The width every piece is laid out at.
    double anchoContenido() const;
    // The next child of the content column.
    void agregar(const Nodo &nodo);
    // More rows of the table added just before: the first row closes on the previous row's grid
    // line, as the rows of one table do. Give it no header rows and the widths the first part
    // was laid out at (AnchoColumna::fijo).
    void continuarTabla(const Nodo &tabla);
    // Places what was held back (a header waits for the row it is kept with) and hands out the
    // last page; a section without content still gives one empty page.
    void terminar();

private:
    struct Datos;
    std::unique_ptr<Datos> d_;
};

// PDF bytes written to a device as the pages come, with Documento::pdf's painter and writer
// settings: the same pages give the same file.
class EscritorPdf {
public:
    EscritorPdf(QIODevice *destino, const QString &titulo);
    ~EscritorPdf();
    EscritorPdf(const EscritorPdf &) = delete;
    EscritorPdf &operator=(const EscritorPdf &) = delete;

    // Throws ErrorExportacion when the writer cannot start or take a new page.
    void pagina(const Documento::Pagina &pagina, const FlujoPaginas::Pintura &pintar);
    // Ends the file (one blank A4 page when no page came). Throws ErrorExportacion.
    void terminar();

private:
    struct Datos;
    std::unique_ptr<Datos> d_;
};

}
