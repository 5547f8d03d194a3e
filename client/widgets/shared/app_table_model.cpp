/*
 * Builds the cell values and row actions a list table shows, and serves them through a Qt table
 * model. AppCelda factories fill one cell of a given kind (text, figure, badge, icon or actions)
 * with its weight, colour and size. colorEfectivo and fondoEfectivo resolve the colours from the
 * theme when asked. AccionesFila collects a row's actions and applies the permission policy as
 * each one is added. AppTableModel answers data and headerData from its columns and from the
 * per-row calls celda, acciones, idFila and the row flags.
 */
#include "widgets/shared/app_table_model.h"

#include <QRegularExpression>

// ---------------------------------------------------------------- AppCelda

AppCelda AppCelda::de(const QString &texto, int peso, RolColor color, qreal tam)
{
    AppCelda c;
    c.texto = texto;
    c.peso = peso;
    c.color = color;
    c.tam = tam;
    return c;
}

AppCelda AppCelda::leyenda(const QString &texto)
{
    return de(texto, 500, &OrvaneColors::text3, 12).entera();
}

bool AppCelda::protegida() const
{
    // Any non-text cell, or one marked completa, counts as protected. A text cell is protected
    // only when its trimmed text looks like an amount, a number, a date or a code.
    if (tipo != Tipo::texto || completa)
        return true;
    // Examples: "$ 1.250,50" matches importe, "12,5 %" and "3 kg" match numero, and "SKU-001"
    // matches codigo (up to 40 non-spaces containing a digit). fecha wants dd/mm/yyyy with an
    // optional hh:mm, while "Caja chica" matches none. The patterns are compiled once, as statics.
    static const QRegularExpression importe(QStringLiteral("^[-+]?\\$ ?[\\d.]+(,\\d+)?$"));
    static const QRegularExpression numero(QStringLiteral("^[-+]?[\\d.]+(,\\d+)?( ?[%‰]| \\S+)?$"));
    static const QRegularExpression fecha(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}( \\d{2}:\\d{2})?$"));
    static const QRegularExpression codigo(QStringLiteral("^(?=\\S*\\d)\\S{1,40}$"));
    const QString t = texto.trimmed();
    return importe.match(t).hasMatch() || numero.match(t).hasMatch() || fecha.match(t).hasMatch() || codigo.match(t).hasMatch();
}

AppCelda AppCelda::cifra(const QString &texto, RolColor color, bool fuerte)
{
    // Figures are 12.5 px, with weight 600 when strong and 500 otherwise.
    AppCelda c = de(texto, fuerte ? 600 : 500, color, 12.5);
    c.tipo = Tipo::cifra;
    return c;
}

AppCelda AppCelda::insignia(const QString &texto, AppStatusBadge::Kind tipo)
{
    const QColor color = AppStatusBadge::colorDe(tipo);
    // The background defaults to the badge colour at 12 % opacity, which then passes through
    // fondoDe.
    return insignia(texto, color, conOpacidad(color, 0.12));
}

AppCelda AppCelda::insignia(const QString &texto, const QColor &color, const QColor &fondo)
{
    AppCelda c;
    c.tipo = Tipo::insignia;
    c.texto = texto;
    c.colorFijo = color;
    c.fondo = AppStatusBadge::fondoDe(color, fondo);
    return c;
}

AppCelda AppCelda::insignia(const Insignia &i)
{
    const QColor color = OrvaneColors::c().*i.rol;
    return insignia(i.texto, color, conOpacidad(color, 0.12));
}

AppCelda AppCelda::acciones()
{
    AppCelda c;
    c.tipo = Tipo::acciones;
    return c;
}

AppCelda AppCelda::soloIcono(const QString &icono, RolColor color)
{
    AppCelda c;
    c.tipo = Tipo::icono;
    c.icono = icono;
    c.color = color;
    return c;
}

QColor AppCelda::colorEfectivo() const
{
    // A fixed colour, as set by the badge factories, wins over the role. With neither, the colour
    // is text1.
    if (colorFijo)
        return *colorFijo;
    return color ? OrvaneColors::c().*color : OrvaneColors::c().text1;
}

QColor AppCelda::fondoEfectivo() const
{
    // Without an explicit background, one is derived from the effective colour.
    return fondo ? *fondo : AppStatusBadge::fondoDe(colorEfectivo());
}

// ---------------------------------------------------------------- AccionesFila

AccionesFila &AccionesFila::agregar(AccionFila accion, bool permitido, const QString &bloqueo)
{
    // A non-empty block reason wins over the permission. The action stays listed, with that reason
    // as its tooltip and no handler.
    if (!bloqueo.isEmpty()) {
        accion.tooltip = bloqueo;
        accion.alPulsar = {};
    } else if (!permitido) {
        // A denied action is dropped under Ocultar, kept with the tooltip "Sin permiso" and no
        // handler under Deshabilitar, or kept untouched under ServidorDecide.
        switch (politica_) {
        case PoliticaDerechos::Ocultar:
            return *this;
        case PoliticaDerechos::Deshabilitar:
            accion.tooltip = QStringLiteral("Sin permiso");
            accion.alPulsar = {};
            break;
        case PoliticaDerechos::ServidorDecide:
            break;
        }
    }
    acciones_.append(std::move(accion));
    return *this;
}

// ---------------------------------------------------------------- AppTableModel

AppTableModel::AppTableModel(QList<AppTableColumn> columnas, QObject *parent)
    : QAbstractTableModel(parent), columnas_(std::move(columnas))
{
}

void AppTableModel::setColumnas(QList<AppTableColumn> columnas)
{
    // Changing the columns resets the whole model, so views query the column count and headers
    // again.
    beginResetModel();
    columnas_ = std::move(columnas);
    endResetModel();
}

int AppTableModel::columnCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no columns.
    return parent.isValid() ? 0 : int(columnas_.size());
}

int AppTableModel::filaDeId(const QString &id) const
{
    // This is a linear search. It returns -1 when no row has the id, and the first match when ids
    // repeat.
    for (int f = 0; f < rowCount(); ++f)
        if (idFila(f) == id)
            return f;
    return -1;
}

int AppTableModel::columnaDeOrden(const QString &clave) const
{
    // An empty key never matches, so columns that do not sort cannot be found with it. The result
    // is -1 when no column has the key.
    for (int c = 0; c < columnas_.size(); ++c)
        if (!clave.isEmpty() && columnas_[c].sortKey == clave)
            return c;
    return -1;
}

QVariant AppTableModel::data(const QModelIndex &index, int role) const
{
    // Out-of-range indexes return an empty QVariant before celda or the other row calls are
    // reached.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnas_.size())
        return {};
    const int f = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        const AppCelda c = celda(f, index.column());
        // An actions cell has no text of its own. Its display and accessible text is the actions'
        // tooltips joined by ", ".
        if (c.tipo == AppCelda::Tipo::acciones) {
            QStringList t;
            for (const AccionFila &a : acciones(f))
                t << a.tooltip;
            return t.join(QStringLiteral(", "));
        }
        return c.texto;
    }
    case Qt::TextAlignmentRole:
        // Every cell is centred vertically, and its horizontal alignment comes from the column.
        return QVariant::fromValue(columnas_[index.column()].align | Qt::AlignVCenter);
    // These roles hand the delegate the whole cell, the row's id and its flags.
    case RolCelda:
        return QVariant::fromValue(celda(f, index.column()));
    case RolIdFila:
        return idFila(f);
    case RolAtenuada:
        return atenuada(f);
    case RolPulsable:
        return pulsable(f);
    case RolDestacada:
        return destacada(f);
    case RolAltoFila:
        return altoEspecial(f);
    default:
        return {};
    }
}

QVariant AppTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal sections in range have headers; rows have none.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnas_.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return columnas_[section].label;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columnas_[section].align | Qt::AlignVCenter);
    return {};
}
