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
