#pragma once
// The legal-document dialog: fetches the current text of a document each time it opens (no
// session needed) and renders its small markdown subset.
//
//   co_await DocumentoLegalModal::mostrar(this, QStringLiteral("terminos"));
//
// Markdown subset, line by line (trailing blanks removed; "\r\n" and "\n" alike):
//   empty line -> 10 px gap;  "# " / "## " / "### " -> headings (plain text);
//   "> " -> notice box;  "- " -> bullet;  anything else -> paragraph.
// Notices, bullets and paragraphs turn **text** into bold runs. Nothing else is markup.
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <optional>

struct TramoMarkdown {
    QString texto;
    bool negrita = false;
    bool operator==(const TramoMarkdown &) const = default;
};

enum class TipoBloqueMarkdown { espacio, titulo1, titulo2, titulo3, aviso, vineta, parrafo };

struct BloqueMarkdown {
    TipoBloqueMarkdown tipo = TipoBloqueMarkdown::parrafo;
    QList<TramoMarkdown> tramos;
    // The shown text (the runs joined).
    QString texto() const;
};

namespace markdown_legal {
// The blocks of a text, one per line.
QList<BloqueMarkdown> analizar(const QString &contenido);
// The inline bold rule: every non-overlapping "**...**" (as short as possible, at least one
// character) is a bold run; unpaired asterisks stay as they are.
QList<TramoMarkdown> enLinea(const QString &texto);
// The rendered column of a text (selectable, themed).
QWidget *renderizar(const QString &contenido, QWidget *padre = nullptr);
}

// The dialog title of a slug ("Documento legal" for one that is not known).
QString tituloDocumentoLegal(const QString &slug);

// The dialog's body: loading, error with "Reintentar", or the document.
class DocumentoLegalCuerpo : public QWidget {
    Q_OBJECT
public:
    enum class Estado { cargando, error, listo };
    explicit DocumentoLegalCuerpo(QString slug, QWidget *parent = nullptr);
    Estado estado() const { return estado_; }
    std::optional<QJsonObject> documento() const { return documento_; }
    // Loads (again): loading, then the document or the error state.
    QCoro::Task<void> cargar();

signals:
    void cargado();

private:
    void mostrar(QWidget *contenido);
    QString slug_;
    Estado estado_ = Estado::cargando;
    std::optional<QJsonObject> documento_;
    QPointer<QWidget> contenido_;
};

class DocumentoLegalModal {
public:
    // Opens the dialog (width 720, at most 640 high, one "Cerrar" button); completes when it closes.
    static QCoro::Task<void> mostrar(QWidget *contexto, QString slug);
};
