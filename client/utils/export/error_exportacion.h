#pragma once
// The failure of a document's output (writing the PDF, saving a file, printing), with a text the
// caller can show after its own words: "No se pudo guardar el PDF: " + e.texto().
#include <QString>

#include <stdexcept>

class ErrorExportacion : public std::runtime_error {
public:
    explicit ErrorExportacion(const QString &texto) : std::runtime_error(texto.toStdString()), texto_(texto) {}
    QString texto() const { return texto_; }

private:
    QString texto_;
};
