#pragma once
// One edit of a text field, as the input formatters of moneda and cantidad see it.
// A formatter gets the field before the edit and the field as the user left it, and answers the text and
// caret to show (returning `anterior` refuses the edit). app_text_field.h installs them on a QLineEdit.
#include <QString>
#include <functional>

struct EdicionTexto {
    QString texto;
    int cursor = 0;
    bool operator==(const EdicionTexto &) const = default;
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
