#pragma once
// One edit of a text field, as the input formatters of moneda and cantidad see it.
// A formatter gets the field before the edit and the field as the user left it, and answers the text and
// caret to show (returning `anterior` refuses the edit). When it refuses or trims something that would
// change the value the user meant (a decimal comma in a whole-peso field, a third decimal), it says why in
// `aviso`, and the field shows that text: nothing the user typed disappears silently.
#include <QString>
#include <functional>

struct EdicionTexto {
    QString texto;
    int cursor = 0;
    QString aviso;

    EdicionTexto() = default;
    EdicionTexto(QString t, int c, QString a = {}) : texto(std::move(t)), cursor(c), aviso(std::move(a)) {}
    bool operator==(const EdicionTexto &) const = default;

    // The same text and caret with a reason attached.
    EdicionTexto conAviso(const QString &motivo) const { return {texto, cursor, motivo}; }
};

using InputFormatter = std::function<EdicionTexto(const EdicionTexto &anterior, const EdicionTexto &nuevo)>;

// Digits only, at most `maximo` of them (0: no limit): any other edit is refused.
struct SoloDigitosFormatter {
    int maximo = 0;
    EdicionTexto operator()(const EdicionTexto &anterior, const EdicionTexto &nuevo) const
    {
        for (const QChar ch : nuevo.texto)
            if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
                return anterior;
        if (maximo > 0 && nuevo.texto.size() > maximo)
            return anterior;
        return nuevo;
    }
};
