// Data migration from the spreadsheet template (see modulos/importacion.h).
//
// The file is read once per request with the workbook reader of xlsx/ (bounded in bytes, rows and
// text), the sheets by name and the columns by the header texts of row 1. Every row becomes the
// body that the customer, product or supplier creation of its own module takes, so an imported
// record is made exactly like one typed in the program (index words, audit entry, opening stock
// with its history entry on the main branch).
#include "modulos/importacion.h"
#include "modulos/importacion_trabajo.h"
#include "common/dinero.h"
#include "common/secciones.h"
#include "core/base_datos.h"
#include "core/claves.h"
#include "core/http.h"
#include "core/modulos.h"
#include "core/numeracion.h"
#include "core/servicios.h"
#include "core/trabajos.h"
#include "modulos/busqueda.h"
#include "modulos/clientes.h"
#include "modulos/productos.h"
#include "modulos/productos_altas.h"
#include "modulos/proveedores.h"
#include "modulos/stock.h"
#include "modulos/tarifas_ica.h"
#include "xlsx/lector_xlsx.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace importacion {

std::optional<double> numeroEsCo(const QString &texto)
{
    QString t;
    for (const QChar ch : texto) {
        if (ch.isSpace() || ch == QChar(0x00A0) || ch == QChar(0x202F) || ch == QLatin1Char('$'))
            continue;
        t.append(ch);
    }
    if (t.startsWith(QStringLiteral("COP"), Qt::CaseInsensitive))
        t.remove(0, 3);
    bool negativo = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negativo = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression soloDigitos(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression agrupado(QStringLiteral("^[1-9][0-9]{0,2}(\\.[0-9]{3})+$"));
    QString entero = t, decimales;
    const int coma = t.indexOf(QLatin1Char(','));
    if (coma >= 0) {
        entero = t.left(coma);
        decimales = t.mid(coma + 1);
        if (!soloDigitos.match(decimales).hasMatch())
            return std::nullopt;
        if (entero.isEmpty())
            entero = QStringLiteral("0");
        if (agrupado.match(entero).hasMatch())
            entero.remove(QLatin1Char('.'));
    } else if (t.contains(QLatin1Char('.'))) {
        if (agrupado.match(t).hasMatch()) {
            entero = t;
            entero.remove(QLatin1Char('.'));
        } else if (t.count(QLatin1Char('.')) == 1) {
            const int punto = t.indexOf(QLatin1Char('.'));
            entero = punto == 0 ? QStringLiteral("0") : t.left(punto);
            decimales = t.mid(punto + 1);
            if (!soloDigitos.match(decimales).hasMatch())
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!soloDigitos.match(entero).hasMatch() || entero.size() > 15)
        return std::nullopt;
    bool ok = false;
    const double v = (decimales.isEmpty() ? entero : entero + QLatin1Char('.') + decimales).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return negativo ? -v : v;
}

QString textoDeNumero(double v)
{
    if (std::abs(v) < 1e15 && std::floor(v) == v)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

std::optional<bool> siNo(const QString &texto)
{
    const QString t = municipios::normalizar(texto).remove(QLatin1Char('.'));
    if (t == QStringLiteral("si") || t == QStringLiteral("s") || t == QStringLiteral("verdadero") || t == QStringLiteral("true")
        || t == QStringLiteral("1"))
        return true;
    if (t == QStringLiteral("no") || t == QStringLiteral("n") || t == QStringLiteral("falso") || t == QStringLiteral("false")
        || t == QStringLiteral("0"))
        return false;
    return std::nullopt;
}

namespace {
// Rows listed per kind in an answer; the counters of `resumen` count every one.
constexpr int kMaxListadas = 1000;

enum class Tipo { Texto, Dinero, Cantidad, Entero, SiNo, Iva };

struct Columna {
    QString nombre;
    bool obligatoria = false;
    Tipo tipo = Tipo::Texto;
    int maxLargo = 200;
    bool contacto = false;   // a value that does not fit is left empty with a warning; the row goes in
    double maximo = 0;       // of a money or quantity column: the limit its module takes (0: the type's own)
};

struct Entidad {
    QString clave;       // "clientes": also the name of its table
    QString hoja;        // "Clientes"
    QString seccion;     // the section the business mode must show
    QString serie;       // its numbering series (the one its own module numbers with)
    QString prefijo;     // of the commercial codes given to imported records, as the template names it
    QList<Columna> columnas;
    QList<std::pair<QString, QString>> ejemplo;   // the template's example row, by its identifying values
};

const QList<Entidad> &entidades()
{
    using T = Tipo;
    static const QList<Entidad> e = {
        {QStringLiteral("clientes"), QStringLiteral("Clientes"), QStringLiteral("CLIENTES"), QStringLiteral("cliente"), QStringLiteral("CLT-"),
         {{QStringLiteral("nombre"), true, T::Texto, 200},
          {QStringLiteral("identificacion"), true, T::Texto, 30},
          {QStringLiteral("tipo_persona"), false, T::Texto, 20},
          {QStringLiteral("email"), false, T::Texto, 200, true},
          {QStringLiteral("telefono"), false, T::Texto, 40, true},
          {QStringLiteral("departamento"), false, T::Texto, 100, true},
          {QStringLiteral("ciudad"), false, T::Texto, 100, true},
          {QStringLiteral("direccion"), false, T::Texto, 300, true},
          {QStringLiteral("cupo_credito"), false, T::Dinero}},
         {{QStringLiteral("nombre"), QStringLiteral("Paola Quintero")}, {QStringLiteral("identificacion"), QStringLiteral("1020304050")}}},
        {QStringLiteral("productos"), QStringLiteral("Productos"), QStringLiteral("PRODUCTOS"), QStringLiteral("producto"), QStringLiteral("PR-"),
         {{QStringLiteral("nombre"), true, T::Texto, 200},
          {QStringLiteral("precio_venta"), true, T::Dinero, 0, false, campos::kMaxMontoUnitario},
          {QStringLiteral("iva"), false, T::Iva},
          {QStringLiteral("codigo_barras"), false, T::Texto, 64},
          {QStringLiteral("referencia"), false, T::Texto, 60},
          {QStringLiteral("unidad_medida"), false, T::Texto, 40},
          {QStringLiteral("unidades_por_empaque"), false, T::Entero},
          {QStringLiteral("permite_menudeo"), false, T::SiNo},
          {QStringLiteral("stock_inicial"), false, T::Cantidad},
          {QStringLiteral("ultimo_costo"), false, T::Dinero, 0, false, campos::kMaxMontoUnitario}},
         {{QStringLiteral("nombre"), QStringLiteral("Gaseosa 1.5L")}, {QStringLiteral("codigo_barras"), QStringLiteral("7701234567890")}}},
        {QStringLiteral("proveedores"), QStringLiteral("Proveedores"), QStringLiteral("PROVEEDORES"), QStringLiteral("proveedor"), QStringLiteral("PROV-"),
         {{QStringLiteral("nit"), true, T::Texto, 30},
          {QStringLiteral("nombre_empresa"), true, T::Texto, 200},
          {QStringLiteral("tipo_persona"), false, T::Texto, 20},
          {QStringLiteral("departamento"), false, T::Texto, 100, true},
          {QStringLiteral("ciudad"), false, T::Texto, 100, true},
          {QStringLiteral("direccion"), false, T::Texto, 300, true},
          {QStringLiteral("vendedor_nombre"), false, T::Texto, 200, true},
          {QStringLiteral("vendedor_telefono"), false, T::Texto, 40, true},
          {QStringLiteral("vendedor_email"), false, T::Texto, 200, true},
          {QStringLiteral("obligado_facturar"), false, T::SiNo}},
         {{QStringLiteral("nit"), QStringLiteral("900123456")}, {QStringLiteral("nombre_empresa"), QStringLiteral("Surtidora Lucero S.A.S.")}}},
    };
    return e;
}

QString miles(qint64 n)
{
    QString d = QString::number(std::abs(n));
    for (int i = d.size() - 3; i > 0; i -= 3)
        d.insert(i, QLatin1Char('.'));
    return n < 0 ? QLatin1Char('-') + d : d;
}

// ------------------------------------------------------------------ the report

struct Observacion {
    QString hoja;
    int fila = 0;
    QString columna;
    QString mensaje;
    QJsonObject json() const
    {
        QJsonObject o{{QStringLiteral("hoja"), hoja}, {QStringLiteral("fila"), fila}, {QStringLiteral("mensaje"), mensaje}};
        if (!columna.isEmpty())
            o.insert(QStringLiteral("columna"), columna);
        return o;
    }
};

struct Resumen {
    int ok = 0, omitidas = 0, errores = 0, avisos = 0;
};

struct Informe {
    QList<Observacion> errores, omitidas, avisos;
    QStringList hojasIgnoradas;
    QHash<QString, Resumen> resumen;     // by entity key
    int filasConError = 0;

    static void anotar(QList<Observacion> &l, Observacion o)
    {
        if (l.size() < kMaxListadas)
            l.append(std::move(o));
    }
};

// ------------------------------------------------------------------ reading one cell

struct Valor {
    bool presente = false;
    QString texto;
    double numero = 0;
    Dinero dinero;       // of a money column
    bool si = false;
};

// The text a cell holds for a text column, or why it cannot be used.
std::optional<QString> textoDe(const xlsx::Celda &c, bool sistema1904, QString *problema)
{
    if (c.formulaSinValor) {
        *problema = QStringLiteral("tiene una fórmula sin valor calculado: copia la columna y pégala como valores");
        return std::nullopt;
    }
    switch (c.tipo) {
    case xlsx::TipoCelda::Vacia: return QString();
    case xlsx::TipoCelda::Texto:
        if (c.formatoFecha) {
            *problema = QStringLiteral("tiene una fecha (%1), no un dato de esta columna").arg(c.texto.left(20));
            return std::nullopt;
        }
        return c.texto.simplified();
    case xlsx::TipoCelda::Numero:
        if (c.formatoFecha) {
            const QDate d = xlsx::fechaDeSerie(c.numero, sistema1904);
            *problema = QStringLiteral("tiene formato de fecha (%1): cambia el formato de la celda a texto o número y escribe el "
                                       "valor de nuevo")
                            .arg(d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : textoDeNumero(c.numero));
            return std::nullopt;
        }
        return textoDeNumero(c.numero);
    case xlsx::TipoCelda::Booleano:
        return c.numero != 0 ? QStringLiteral("SI") : QStringLiteral("NO");
    case xlsx::TipoCelda::Error:
        *problema = QStringLiteral("tiene un error de Excel (%1)").arg(c.texto.left(20));
        return std::nullopt;
    }
    return QString();
}

// Reads one cell for its column. An unusable value gives a problem text: an error for most
// columns, a warning (the field is left empty) for contact columns.
Valor leerValor(const xlsx::Celda &c, const Columna &col, bool sistema1904, QString *problema)
{
    Valor v;
    problema->clear();
    const std::optional<QString> t = textoDe(c, sistema1904, problema);
    if (!t)
        return v;
    if (col.tipo == Tipo::Texto) {
        if (t->isEmpty())
            return v;
        if (t->size() > col.maxLargo) {
            *problema = QStringLiteral("admite máximo %1 caracteres").arg(col.maxLargo);
            return v;
        }
        v.presente = true;
        v.texto = *t;
        return v;
    }
    if (t->isEmpty())
        return v;
    if (col.tipo == Tipo::SiNo) {
        const auto s = siNo(*t);
        if (!s) {
            *problema = QStringLiteral("\"%1\" no es SI ni NO").arg(t->left(40));
            return v;
        }
        v.presente = true;
        v.si = *s;
        return v;
    }
    if (c.tipo == xlsx::TipoCelda::Booleano) {
        *problema = QStringLiteral("tiene VERDADERO o FALSO en lugar de un número");
        return v;
    }
    double n = 0;
    if (c.tipo == xlsx::TipoCelda::Numero) {
        n = c.numero;
    } else {
        QString sinPorcentaje = *t;
        if (col.tipo == Tipo::Iva)
            sinPorcentaje.remove(QLatin1Char('%'));
        const auto leido = numeroEsCo(sinPorcentaje);
        if (!leido) {
            *problema = QStringLiteral("\"%1\" no es un número").arg(t->left(40));
            return v;
        }
        n = *leido;
    }
    switch (col.tipo) {
    case Tipo::Dinero:
    case Tipo::Cantidad: {
        const double maximo = col.maximo > 0 ? col.maximo : col.tipo == Tipo::Dinero ? double(Dinero::kMaxPesos) : campos::kMaxCantidad;
        const std::optional<Dinero> d = Dinero::desdePesos(n);
        if (n < 0 || n > maximo || (col.tipo == Tipo::Dinero && !d)) {
            *problema = n < 0 ? QStringLiteral("no puede ser negativo")
                              : QStringLiteral("es demasiado grande (máximo %1)").arg(miles(qint64(maximo)));
            return v;
        }
        if (col.tipo == Tipo::Dinero)
            v.dinero = *d;
        else
            n = stock::redondear(n);
        break;
    }
    case Tipo::Entero:
        if (n != std::floor(n) || n < 1 || n > 100000) {
            *problema = QStringLiteral("debe ser un número entero entre 1 y 100.000");
            return v;
        }
        break;
    case Tipo::Iva: {
        // 19 or 0.19 (a cell formatted as a percentage holds the fraction).
        const double r = n >= 1 ? n / 100.0 : n;
        bool valida = false;
        for (const double tarifa : {0.19, 0.05, 0.0})
            if (std::abs(r - tarifa) < 0.0005) {
                n = tarifa;
                valida = true;
            }
        if (!valida) {
            *problema = QStringLiteral("debe ser 19, 5 o 0");
            return v;
        }
        break;
    }
    default: break;
    }
    v.presente = true;
    v.numero = n;
    return v;
}

// ------------------------------------------------------------------ contact fields

bool correoValido(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return re.match(t).hasMatch();
}

bool telefonoValido(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^[0-9+()\\-. ]+( ?(ext|Ext|EXT)\\.? ?[0-9]{1,6})?$"));
    int digitos = 0;
    for (const QChar ch : t)
        digitos += ch.isDigit() ? 1 : 0;
    return digitos >= 7 && digitos <= 20 && re.match(t).hasMatch();
}

// Departments and their municipalities as the program's lists name them.
struct Ubicaciones {
    QHash<QString, QString> departamentos;              // normalised -> name
    QHash<QString, QHash<QString, QString>> municipios; // department -> normalised -> name
};

const Ubicaciones &ubicaciones()
{
    static const Ubicaciones u = [] {
        Ubicaciones r;
        for (const municipios::Municipio &m : municipios::todos()) {
            r.departamentos.insert(busqueda::normalizar(m.departamento), m.departamento);
            r.municipios[m.departamento].insert(busqueda::normalizar(m.municipio), m.municipio);
        }
        return r;
    }();
    return u;
}

// ------------------------------------------------------------------ one sheet

// Receives each row that can go in, with the creation body of its module.
using AlListo = std::function<void(int fila, const QJsonObject &cuerpo)>;

// The records of the business that an imported row would repeat.
struct Existentes {
    QHash<QString, QString> claves;        // document number / NIT key -> name
    QHash<QString, QString> barras;        // barcode -> product name
    QHash<QString, QString> referencias;   // reference key (core/claves.h) -> product name
    QHash<QString, QString> nombres;       // normalised name -> product name (products without codes)
};

Existentes cargarExistentes(BaseDatos &db, qint64 n, const QString &entidad)
{
    Existentes e;
    // Each key as its module compares it, from its own key column.
    const auto cargar = [&](QHash<QString, QString> &destino, const QString &sql) {
        QSqlQuery q = db.ejecutar(sql, {{":n", n}});
        while (q.next()) {
            const QString k = q.value(0).toString();
            if (!k.isEmpty())
                destino.insert(k, q.value(1).toString());
        }
    };
    if (entidad == QStringLiteral("clientes")) {
        cargar(e.claves, QStringLiteral("SELECT identificacion_clave, nombre FROM clientes WHERE id_negocio = :n"));
    } else if (entidad == QStringLiteral("proveedores")) {
        cargar(e.claves, QStringLiteral("SELECT nit_clave, nombre_empresa FROM proveedores WHERE id_negocio = :n"));
    } else {
        cargar(e.barras, QStringLiteral("SELECT codigo_barras, nombre FROM productos WHERE id_negocio = :n AND codigo_barras <> ''"));
        cargar(e.referencias, QStringLiteral("SELECT referencia_clave, nombre FROM productos WHERE id_negocio = :n "
                                             "AND referencia_clave <> ''"));
        cargar(e.nombres, QStringLiteral("SELECT nombre_orden, nombre FROM productos WHERE id_negocio = :n"));
    }
    return e;
}

class ValidadorHoja {
public:
    ValidadorHoja(const Entidad &e, const QString &hoja, bool sistema1904, Informe &inf, Existentes ex)
        : e_(e), hoja_(hoja), sistema1904_(sistema1904), inf_(inf), res_(inf.resumen[e.clave]), ex_(std::move(ex))
    {
    }

    // Called for every row read after the header (the job's progress; it may throw to stop).
    std::function<void()> alAvanzar;

    // Reads the sheet and validates each row as it comes; `alListo` (when set) receives each row
    // that can go in, so nothing of the file is kept but its keys. Merged ranges are known only at
    // the end of a sheet: when some cover the template's columns, the sheet is read a second time
    // that knows them, for the report alone (their rows are errors, which stop an import).
    void leer(const xlsx::Libro &libro, const AlListo &alListo)
    {
        const qsizetype errores = inf_.errores.size(), omitidas = inf_.omitidas.size(), avisos = inf_.avisos.size();
        const int filasConError = inf_.filasConError;
        const xlsx::InfoHoja info = recorrer(libro, alListo);
        if (info.limiteFilas)
            err::noProcesable(QStringLiteral("La hoja %1 tiene más de %2 filas con datos: divide los datos en varios archivos y súbelos "
                                             "uno por uno")
                                  .arg(hoja_, miles(info.filasConDatos)));
        if (!cabeceraValida_ || !cubreColumnas(info.combinadas))
            return;
        inf_.errores.resize(errores);
        inf_.omitidas.resize(omitidas);
        inf_.avisos.resize(avisos);
        inf_.filasConError = filasConError;
        res_ = {};
        vistas_.clear();
        vistasReferencia_.clear();
        vistasNombre_.clear();
        cabeceraConError_ = false;
        marcarCombinadas(info.combinadas);
        recorrer(libro, {});
    }

private:
    xlsx::InfoHoja recorrer(const xlsx::Libro &libro, const AlListo &alListo)
    {
        bool cabeceraLeida = false;
        cabeceraValida_ = false;
        return libro.recorrerHoja(hoja_, [&](const xlsx::Fila &f) {
            if (!cabeceraLeida) {
                cabeceraLeida = true;
                cabeceraValida_ = leerCabecera(f);
                return cabeceraValida_;
            }
            if (alAvanzar)
                alAvanzar();
            QList<xlsx::Celda> celdas;
            bool algo = false;
            for (int i = 0; i < e_.columnas.size(); ++i) {
                const xlsx::Celda &c = indices_.at(i) >= 0 ? f.celda(indices_.at(i)) : xlsx::Celda{};
                algo = algo || !c.vacia() || c.formulaSinValor;
                celdas.append(c);
            }
            // A row with values only in columns the template does not have is no row of it.
            if (algo)
                validar(f.numero, celdas, alListo);
            return true;
        });
    }

    // Whether a merged range covers more than one cell of the template's columns.
    bool cubreColumnas(const QList<xlsx::Rango> &rangos) const
    {
        for (const xlsx::Rango &r : rangos)
            if (r.fila1 != r.fila2 || r.columna1 != r.columna2)
                for (const int col : indices_)
                    if (col >= r.columna1 && col <= r.columna2)
                        return true;
        return false;
    }

    bool leerCabecera(const xlsx::Fila &f)
    {
        indices_ = QList<int>(e_.columnas.size(), -1);
        if (f.numero != 1) {
            error(1, {}, QStringLiteral("La fila 1 debe tener los nombres de las columnas de la plantilla"));
            return false;
        }
        QHash<QString, int> posiciones;
        for (int col = 0; col < f.celdas.size(); ++col) {
            const xlsx::Celda &c = f.celdas.at(col);
            if (c.tipo != xlsx::TipoCelda::Texto)
                continue;
            const QString nombre = busqueda::normalizar(c.texto).replace(QLatin1Char(' '), QLatin1Char('_'));
            for (int i = 0; i < e_.columnas.size(); ++i) {
                if (e_.columnas.at(i).nombre != nombre)
                    continue;
                if (indices_.at(i) >= 0) {
                    error(1, nombre, QStringLiteral("La columna está repetida (%1 y %2)")
                                         .arg(xlsx::nombreColumna(indices_.at(i)), xlsx::nombreColumna(col)));
                    return false;
                }
                indices_[i] = col;
            }
        }
        bool ok = true;
        for (int i = 0; i < e_.columnas.size(); ++i)
            if (e_.columnas.at(i).obligatoria && indices_.at(i) < 0) {
                error(1, e_.columnas.at(i).nombre, QStringLiteral("Falta la columna obligatoria \"%1\" en la fila 1: no cambies los nombres "
                                                                  "de las columnas de la plantilla")
                                                       .arg(e_.columnas.at(i).nombre));
                ok = false;
            }
        return ok;
    }

    // A merged range over the template's columns holds its value in its first cell only: every
    // row it covers is refused, so no value lands in the wrong row.
    void marcarCombinadas(const QList<xlsx::Rango> &rangos)
    {
        inicios_.clear();
        finales_.clear();
        primerasCombinadas_.clear();
        for (const xlsx::Rango &r : rangos) {
            QString columna;
            for (int i = 0; i < e_.columnas.size() && columna.isEmpty(); ++i)
                if (indices_.at(i) >= r.columna1 && indices_.at(i) <= r.columna2)
                    columna = e_.columnas.at(i).nombre;
            if (columna.isEmpty() || (r.fila1 == r.fila2 && r.columna1 == r.columna2))
                continue;
            const QString texto = QStringLiteral("Celdas combinadas (%1): sepáralas y escribe el valor en cada fila").arg(r.texto());
            if (r.fila1 == 1) {
                error(1, columna, texto);
                continue;
            }
            // The ranges are kept as their bounds (a range may span a million rows).
            inicios_.append(r.fila1);
            finales_.append(r.fila2);
            primerasCombinadas_.insert(r.fila1, {columna, texto});
        }
        std::sort(inicios_.begin(), inicios_.end());
        std::sort(finales_.begin(), finales_.end());
    }

    // A row inside a merged range: more ranges start at or before it than end before it.
    bool enCombinada(int fila) const
    {
        const auto empezadas = std::upper_bound(inicios_.cbegin(), inicios_.cend(), fila) - inicios_.cbegin();
        const auto terminadas = std::lower_bound(finales_.cbegin(), finales_.cend(), fila) - finales_.cbegin();
        return empezadas > terminadas;
    }

    void validar(int fila, const QList<xlsx::Celda> &celdas, const AlListo &alListo)
    {
        conError_ = false;
        avisosFila_ = 0;
        if (enCombinada(fila)) {
            if (const auto it = primerasCombinadas_.constFind(fila); it != primerasCombinadas_.constEnd())
                error(fila, it->first, it->second);
            else
                error(fila, {}, QStringLiteral("La fila está dentro de un rango de celdas combinadas"));
        }
        QHash<QString, Valor> v;
        for (int i = 0; i < e_.columnas.size(); ++i) {
            const Columna &col = e_.columnas.at(i);
            QString problema;
            const Valor leido = leerValor(celdas.at(i), col, sistema1904_, &problema);
            if (!problema.isEmpty()) {
                if (col.contacto)
                    aviso(fila, col.nombre, QStringLiteral("El valor %1: se importará vacío").arg(problema));
                else
                    error(fila, col.nombre, QStringLiteral("El valor %1").arg(problema));
                continue;
            }
            if (!leido.presente && col.obligatoria) {
                error(fila, col.nombre, QStringLiteral("Falta el dato obligatorio \"%1\"").arg(col.nombre));
                continue;
            }
            if (leido.presente)
                v.insert(col.nombre, leido);
        }
        if (!conError_ && esEjemplo(v))
            error(fila, {}, QStringLiteral("Es la fila de ejemplo de la plantilla: bórrala antes de subir el archivo"));
        contactos(fila, v);
        QJsonObject cuerpo;
        QString omitida;
        if (e_.clave == QStringLiteral("clientes"))
            cuerpo = cliente(fila, v, &omitida);
        else if (e_.clave == QStringLiteral("productos"))
            cuerpo = producto(fila, v, &omitida);
        else
            cuerpo = proveedor(fila, v, &omitida);
        if (conError_) {
            ++res_.errores;
            ++inf_.filasConError;
            return;
        }
        if (!omitida.isEmpty()) {
            ++res_.omitidas;
            Informe::anotar(inf_.omitidas, {hoja_, fila, {}, omitida});
            return;
        }
        ++res_.ok;
        res_.avisos += avisosFila_;
        if (alListo)
            alListo(fila, cuerpo);
    }

    bool esEjemplo(const QHash<QString, Valor> &v) const
    {
        for (const auto &[col, valor] : e_.ejemplo)
            if (v.value(col).texto != valor)
                return false;
        return true;
    }

    // E-mail, telephone and location fields that do not fit are left empty with a warning.
    void contactos(int fila, QHash<QString, Valor> &v)
    {
        for (const QString &c : {QStringLiteral("email"), QStringLiteral("vendedor_email")})
            if (v.contains(c) && !correoValido(v.value(c).texto)) {
                aviso(fila, c, QStringLiteral("El correo \"%1\" no es válido: se importará vacío").arg(v.value(c).texto.left(60)));
                v.remove(c);
            }
        for (const QString &c : {QStringLiteral("telefono"), QStringLiteral("vendedor_telefono")})
            if (v.contains(c) && !telefonoValido(v.value(c).texto)) {
                aviso(fila, c, QStringLiteral("El teléfono \"%1\" no es válido: se importará vacío").arg(v.value(c).texto.left(60)));
                v.remove(c);
            }
        const Ubicaciones &u = ubicaciones();
        QString departamento;
        if (v.contains(QStringLiteral("departamento"))) {
            const QString dado = v.value(QStringLiteral("departamento")).texto;
            departamento = u.departamentos.value(busqueda::normalizar(dado));
            if (departamento.isEmpty())
                aviso(fila, QStringLiteral("departamento"),
                      QStringLiteral("El departamento \"%1\" no está en la lista de Colombia: se importará vacío").arg(dado.left(60)));
            v[QStringLiteral("departamento")].texto = departamento;
        }
        if (v.contains(QStringLiteral("ciudad"))) {
            const QString dado = v.value(QStringLiteral("ciudad")).texto;
            const QString ciudad = u.municipios.value(departamento).value(busqueda::normalizar(dado));
            if (ciudad.isEmpty())
                aviso(fila, QStringLiteral("ciudad"),
                      departamento.isEmpty()
                          ? QStringLiteral("El municipio \"%1\" se importará vacío: falta un departamento válido").arg(dado.left(60))
                          : QStringLiteral("El municipio \"%1\" no es de %2: se importará vacío").arg(dado.left(60), departamento));
            v[QStringLiteral("ciudad")].texto = ciudad;
        }
    }

    // A key seen in an earlier row of the file refuses this one; one the business already has
    // skips it.
    bool repetida(int fila, const QString &columnaClave, const QString &clave, QHash<QString, int> &vistas, const QString &que)
    {
        if (clave.isEmpty())
            return false;
        if (vistas.contains(clave)) {
            error(fila, columnaClave, QStringLiteral("%1 ya está en la fila %2 de esta hoja").arg(que).arg(vistas.value(clave)));
            return true;
        }
        vistas.insert(clave, fila);
        return false;
    }

    static QString texto(const QHash<QString, Valor> &v, const QString &c) { return v.value(c).texto; }

    // "natural" or "juridica" (empty: "juridica"); a refusal for anything else.
    QString tipoPersona(int fila, const QHash<QString, Valor> &v)
    {
        const QString n = busqueda::normalizar(texto(v, QStringLiteral("tipo_persona")));
        if (n.isEmpty() || n == QStringLiteral("juridica") || n == QStringLiteral("persona juridica"))
            return QStringLiteral("juridica");
        if (n == QStringLiteral("natural") || n == QStringLiteral("persona natural"))
            return QStringLiteral("natural");
        error(fila, QStringLiteral("tipo_persona"), QStringLiteral("Escribe natural o juridica"));
        return {};
    }

    // A customer's document number or a supplier's NIT (`columna`, named `nombre` in a sentence:
    // "la identificación"): refused when it has no digit or letter or an earlier row has it; the
    // row is skipped when the business has it already.
    QString documento(int fila, const QHash<QString, Valor> &v, const QString &columna, const QString &nombre, const QString &quien,
                      QString *omitida)
    {
        const QString valor = texto(v, columna);
        const QString clave = clientes::claveIdentificacion(valor);
        const QString alInicio = nombre.left(1).toUpper() + nombre.mid(1);
        if (!valor.isEmpty() && clave.isEmpty())
            error(fila, columna, QStringLiteral("%1 no tiene números ni letras").arg(alInicio));
        if (repetida(fila, columna, clave, vistas_, QStringLiteral("%1 %2").arg(alInicio, valor)))
            return valor;
        if (ex_.claves.contains(clave))
            *omitida = QStringLiteral("Ya existe %1 %2 con %3 %4").arg(quien, ex_.claves.value(clave), nombre, valor);
        return valor;
    }

    QJsonObject cliente(int fila, const QHash<QString, Valor> &v, QString *omitida)
    {
        const QString tipo = tipoPersona(fila, v);
        const QString identificacion = documento(fila, v, QStringLiteral("identificacion"), QStringLiteral("la identificación"),
                                                 QStringLiteral("el cliente"), omitida);
        return {{QStringLiteral("nombre"), texto(v, QStringLiteral("nombre"))},
                {QStringLiteral("identificacion"), identificacion},
                {QStringLiteral("tipo_persona"), tipo},
                {QStringLiteral("email"), texto(v, QStringLiteral("email")).toLower()},
                {QStringLiteral("telefono"), texto(v, QStringLiteral("telefono"))},
                {QStringLiteral("departamento"), texto(v, QStringLiteral("departamento"))},
                {QStringLiteral("ciudad"), texto(v, QStringLiteral("ciudad"))},
                {QStringLiteral("direccion"), texto(v, QStringLiteral("direccion"))},
                {QStringLiteral("cupo_credito"), v.value(QStringLiteral("cupo_credito")).dinero.aJson()}};
    }

    QJsonObject producto(int fila, const QHash<QString, Valor> &v, QString *omitida)
    {
        const QString nombre = texto(v, QStringLiteral("nombre"));
        const QString barras = texto(v, QStringLiteral("codigo_barras"));
        const QString referencia = texto(v, QStringLiteral("referencia"));
        // A product is known by its barcode, else its reference, else (without either) its name.
        if (repetida(fila, QStringLiteral("codigo_barras"), barras, vistas_, QStringLiteral("El código de barras %1").arg(barras))
            || repetida(fila, QStringLiteral("referencia"), claves::deTexto(referencia), vistasReferencia_,
                        QStringLiteral("La referencia %1").arg(referencia)))
            return {};
        const QString nombreClave = busqueda::normalizar(nombre);
        if (barras.isEmpty() && referencia.isEmpty()
            && repetida(fila, QStringLiteral("nombre"), nombreClave, vistasNombre_, QStringLiteral("Un producto sin código de barras ni "
                                                                                                  "referencia con este nombre")))
            return {};
        if (!barras.isEmpty() && ex_.barras.contains(barras))
            *omitida = QStringLiteral("Ya existe el producto %1 con el código de barras %2").arg(ex_.barras.value(barras), barras);
        else if (!referencia.isEmpty() && ex_.referencias.contains(claves::deTexto(referencia)))
            *omitida = QStringLiteral("Ya existe el producto %1 con la referencia %2").arg(ex_.referencias.value(claves::deTexto(referencia)), referencia);
        else if (barras.isEmpty() && referencia.isEmpty() && ex_.nombres.contains(nombreClave))
            *omitida = QStringLiteral("Ya existe el producto %1").arg(ex_.nombres.value(nombreClave));
        QJsonObject p{{QStringLiteral("nombre"), nombre},
                      {QStringLiteral("precio_venta"), v.value(QStringLiteral("precio_venta")).dinero.aJson()},
                      {QStringLiteral("iva_rate"), v.contains(QStringLiteral("iva")) ? v.value(QStringLiteral("iva")).numero : 0.19},
                      {QStringLiteral("codigo_barras"), barras},
                      {QStringLiteral("referencia"), referencia},
                      {QStringLiteral("unidad_medida"), texto(v, QStringLiteral("unidad_medida"))},
                      {QStringLiteral("unidades_por_empaque"),
                       v.contains(QStringLiteral("unidades_por_empaque")) ? qint64(v.value(QStringLiteral("unidades_por_empaque")).numero) : 1},
                      {QStringLiteral("permite_menudeo"), v.value(QStringLiteral("permite_menudeo")).si},
                      {QStringLiteral("stock_inicial"), v.value(QStringLiteral("stock_inicial")).numero}};
        if (v.contains(QStringLiteral("ultimo_costo"))) {
            const QJsonValue costo = v.value(QStringLiteral("ultimo_costo")).dinero.aJson();
            p.insert(QStringLiteral("ultimo_costo_neto"), costo);
            p.insert(QStringLiteral("costo_unitario"), costo);
        }
        return p;
    }

    QJsonObject proveedor(int fila, const QHash<QString, Valor> &v, QString *omitida)
    {
        const QString tipo = tipoPersona(fila, v);
        const QString nit = documento(fila, v, QStringLiteral("nit"), QStringLiteral("el NIT"), QStringLiteral("el proveedor"), omitida);
        return {{QStringLiteral("nit"), nit},
                {QStringLiteral("nombre_empresa"), texto(v, QStringLiteral("nombre_empresa"))},
                {QStringLiteral("tipo_persona"), tipo},
                {QStringLiteral("departamento_empresa"), texto(v, QStringLiteral("departamento"))},
                {QStringLiteral("ciudad_empresa"), texto(v, QStringLiteral("ciudad"))},
                {QStringLiteral("direccion_empresa"), texto(v, QStringLiteral("direccion"))},
                {QStringLiteral("vendedor_nombre"), texto(v, QStringLiteral("vendedor_nombre"))},
                {QStringLiteral("vendedor_telefono"), texto(v, QStringLiteral("vendedor_telefono"))},
                {QStringLiteral("vendedor_email"), texto(v, QStringLiteral("vendedor_email")).toLower()},
                {QStringLiteral("obligado_facturar"),
                 v.contains(QStringLiteral("obligado_facturar")) ? v.value(QStringLiteral("obligado_facturar")).si : true}};
    }

    void error(int fila, const QString &columna, const QString &mensaje)
    {
        conError_ = true;
        Informe::anotar(inf_.errores, {hoja_, fila, columna, mensaje});
        if (fila == 1 && !cabeceraConError_) {   // the header: the whole sheet is refused
            cabeceraConError_ = true;
            ++res_.errores;
            ++inf_.filasConError;
        }
    }

    void aviso(int fila, const QString &columna, const QString &mensaje)
    {
        ++avisosFila_;
        Informe::anotar(inf_.avisos, {hoja_, fila, columna, mensaje});
    }

    const Entidad &e_;
    QString hoja_;
    bool sistema1904_;
    Informe &inf_;
    Resumen &res_;
    Existentes ex_;
    QList<int> indices_;                 // sheet column of each entity column (-1: absent)
    bool cabeceraValida_ = false;
    QList<int> inicios_, finales_;       // first and last rows of the merged ranges, each sorted
    QHash<int, std::pair<QString, QString>> primerasCombinadas_;   // first row -> column, message
    QHash<QString, int> vistas_, vistasReferencia_, vistasNombre_;
    bool conError_ = false;
    bool cabeceraConError_ = false;
    int avisosFila_ = 0;
};

// ------------------------------------------------------------------ commercial codes

// The commercial codes of imported records: the template's prefix and the next number of the
// entity's series, skipping a code the business already has (one typed by hand, say).
class Codigos {
public:
    Codigos(BaseDatos &db, qint64 n, const Entidad &e) : serie_(db, n, e.serie), prefijo_(e.prefijo)
    {
        // The table is an entity's key, from the fixed list of entities, never from the request.
        QSqlQuery q = db.ejecutar(QStringLiteral("SELECT codigo_comercial FROM %1 WHERE id_negocio = :n").arg(e.clave), {{":n", n}});
        while (q.next())
            usados_.insert(claves::deTexto(q.value(0).toString()));
    }
    QString siguiente()
    {
        for (;;) {
            const QString c = prefijo_ + QStringLiteral("%1").arg(serie_.siguiente(), 5, 10, QLatin1Char('0'));
            if (!usados_.contains(claves::deTexto(c)))
                return c;
        }
    }
    // The series keeps the last code given; before the request's transaction commits.
    void cerrar() { serie_.cerrar(); }

private:
    numeracion::Bloque serie_;
    QString prefijo_;
    QSet<QString> usados_;
};

// ------------------------------------------------------------------ the request



// The report as the answer carries it (validation or import).
Respuesta respuesta(const Informe &inf, const QList<const Entidad *> &ofrecidas, bool confirmar, int filasImportadas)
{
    const bool importado = confirmar && inf.filasConError == 0;
    QJsonObject resumen;
    for (const Entidad *e : ofrecidas) {
        const Resumen r = inf.resumen.value(e->clave);
        resumen.insert(e->clave, QJsonObject{{QStringLiteral("ok"), r.ok},
                                             {QStringLiteral("omitidas"), r.omitidas},
                                             {QStringLiteral("errores"), r.errores},
                                             {QStringLiteral("avisos"), r.avisos}});
    }
    const auto lista = [](const QList<Observacion> &l) {
        QJsonArray a;
        for (const Observacion &o : l)
            a.append(o.json());
        return a;
    };
    QJsonObject cuerpo{{QStringLiteral("success"), !confirmar || importado},
                       {QStringLiteral("importado"), importado},
                       {QStringLiteral("confirmado"), confirmar},
                       {QStringLiteral("resumen"), resumen},
                       {QStringLiteral("errores"), lista(inf.errores)},
                       {QStringLiteral("omitidas"), lista(inf.omitidas)},
                       {QStringLiteral("avisos"), lista(inf.avisos)},
                       {QStringLiteral("hojas_ignoradas"), QJsonArray::fromStringList(inf.hojasIgnoradas)}};
    if (confirmar && !importado) {
        const QString m = QStringLiteral("No se importó nada: %1 %2 con error. Corrígelas en el Excel y vuelve a subirlo")
                              .arg(miles(inf.filasConError), inf.filasConError == 1 ? QStringLiteral("fila") : QStringLiteral("filas"));
        cuerpo.insert(QStringLiteral("error"), m);
        cuerpo.insert(QStringLiteral("mensaje"), m);
        cuerpo.insert(QStringLiteral("message"), m);
        return {422, cuerpo};
    }
    const QString m = importado ? QStringLiteral("Importación completada: %1 registros").arg(miles(filasImportadas))
                                : QStringLiteral("Archivo validado");
    cuerpo.insert(QStringLiteral("mensaje"), m);
    cuerpo.insert(QStringLiteral("message"), m);
    return Respuesta::ok(cuerpo);
}


} // namespace

// The whole upload, on the job thread. The file is read three times: once to count its rows (the
// progress' total, and a sheet over the row limit is refused before any row is validated), once
// to validate every row in one reading snapshot, storing nothing, and, to import, once more to
// write (validating again, against the records as they are by then).
//
// Writing is all or nothing. On PostgreSQL it is one transaction on the job's own connection:
// readers never wait for it, and writers of other businesses touch none of its rows. On SQLite,
// where one writer at a time holds the database, the rows go in parts of about 100 ms, each
// committed, so no other write waits longer than one part (Configuracion::tramoImportacionMs); the business is held meanwhile (its
// own writes are refused for those seconds), and if the import cannot end, every part committed
// is taken back (deshacer). Should the process itself die halfway, what was written are whole
// records, and sending the same file again skips them and adds the rest.
Respuesta procesar(BaseDatos &db, Servicios &srv, const Carga &carga, Trabajo &t)
{
    Contexto c(carga.solicitud, db, srv, carga.yo);
    c.resolverNegocio();
    const qint64 n = c.negocio();
    const bool confirmar = carga.confirmar;
    const auto avance = [&t] {
        if (t.detener())
            throw ErrorApi(503, QStringLiteral("El servidor se detuvo antes de terminar: no se importó nada. Vuelve a subir el archivo"));
        t.avanzar();
    };
    std::function<void()> alFila = avance;   // run for every row read (the import adds its parts)

    std::optional<xlsx::Libro> libro;
    try {
        libro.emplace(xlsx::Libro::abrir(carga.datos));
    } catch (const xlsx::ErrorXlsx &e) {
        err::noProcesable(e.mensaje());
    }

    db.comenzar(false);
    const QStringList delModo = secciones::delModo(db.valor(QStringLiteral("SELECT negocio_modo FROM negocios WHERE id_negocio = :n"),
                                                            {{":n", n}}).toString());
    QList<const Entidad *> ofrecidas;
    for (const Entidad &e : entidades())
        if (delModo.contains(e.seccion))
            ofrecidas.append(&e);

    QStringList ignoradas;
    QHash<QString, QString> hojaDe;   // entity key -> sheet name in the file
    for (const QString &hoja : libro->hojas()) {
        const QString tt = hoja.trimmed();
        if (tt.compare(QStringLiteral("Instrucciones"), Qt::CaseInsensitive) == 0)
            continue;
        bool usada = false;
        for (const Entidad *e : ofrecidas)
            if (tt.compare(e->hoja, Qt::CaseInsensitive) == 0 && !hojaDe.contains(e->clave)) {
                hojaDe.insert(e->clave, hoja);
                usada = true;
            }
        if (!usada)
            ignoradas.append(hoja);
    }
    if (hojaDe.isEmpty()) {
        QStringList nombres;
        for (const Entidad *e : ofrecidas)
            nombres << e->hoja;
        err::noProcesable(QStringLiteral("El archivo no tiene ninguna hoja de la plantilla (%1). Descarga la plantilla y copia tus "
                                         "datos en ella")
                              .arg(nombres.join(QStringLiteral(", "))));
    }

    // One walk of every sheet (of the template's entities) with its validator; `crear` gives what
    // receives each row that can go in (nothing: validate only).
    const auto recorrerTodo = [&](Informe &inf, const std::function<AlListo(const Entidad &, const QString &hoja)> &crear,
                                  const std::function<void()> &alTerminarHoja) {
        inf.hojasIgnoradas = ignoradas;
        for (const Entidad *e : ofrecidas)
            inf.resumen.insert(e->clave, {});
        try {
            for (const Entidad *e : ofrecidas) {
                if (!hojaDe.contains(e->clave))
                    continue;
                const QString hoja = hojaDe.value(e->clave);
                const AlListo alListo = crear ? crear(*e, hoja) : AlListo();
                ValidadorHoja v(*e, hoja, libro->sistema1904(), inf, cargarExistentes(db, n, e->clave));
                v.alAvanzar = alFila;
                v.leer(*libro, alListo);
                if (alTerminarHoja)
                    alTerminarHoja();
            }
        } catch (const xlsx::ErrorXlsx &e) {
            err::noProcesable(e.mensaje());
        }
    };

    qint64 filas = 0;
    try {
        for (const Entidad *e : ofrecidas) {
            if (!hojaDe.contains(e->clave))
                continue;
            const xlsx::InfoHoja info = libro->recorrerHoja(hojaDe.value(e->clave), [&](const xlsx::Fila &) {
                if (t.detener())
                    avance();
                return true;
            });
            if (info.limiteFilas)
                err::noProcesable(QStringLiteral("La hoja %1 tiene más de %2 filas con datos: divide los datos en varios archivos y "
                                                 "súbelos uno por uno")
                                      .arg(hojaDe.value(e->clave), miles(info.filasConDatos)));
            filas += std::max(0, info.filasConDatos - 1);
        }
    } catch (const xlsx::ErrorXlsx &e) {
        err::noProcesable(e.mensaje());
    }
    t.fijarTotal(confirmar ? 2 * filas : filas);

    Informe validacion;
    recorrerTodo(validacion, {}, {});
    db.revertir();
    if (!confirmar || validacion.filasConError > 0)
        return respuesta(validacion, ofrecidas, confirmar, 0);

    // Importing: every good row becomes its module's record. A wrong row now (the records changed
    // since the validation) makes the answer a refusal, and nothing stays written.
    const bool porTramos = db.motor() == BaseDatos::Motor::SQLite;
    std::optional<Retencion> retencion;
    if (porTramos)
        retencion.emplace(srv.trabajos, n);
    Escritos escritos;
    int filasImportadas = 0;
    std::optional<Codigos> codigos;
    // SQLite: a part holds the writing lock from its first write to its commit, which comes once it
    // has lasted tramoImportacionMs (checked at every row read, written or not); between parts (the
    // reader's own work, the reads of a sheet's existing records, which the hold keeps still) no
    // transaction is open.
    QElapsedTimer tramo;
    const auto abrirTramo = [&] {
        if (!db.enTransaccion()) {
            srv.trabajos->ceder();
            db.comenzar(true);
            tramo.restart();
        }
    };
    const auto cerrarTramo = [&] {
        if (!porTramos || !db.enTransaccion())
            return;
        if (codigos)
            codigos->cerrar();
        db.confirmar();
        ++escritos.tramos;
    };
    alFila = [&] {
        avance();
        if (porTramos && db.enTransaccion() && tramo.elapsed() >= srv.config.tramoImportacionMs)
            cerrarTramo();
    };
    db.comenzar(!porTramos);
    if (porTramos) {
        QStringList series;
        for (const Entidad *e : ofrecidas)
            series << e->serie;
        anotarInicio(db, n, series, escritos);
    }
    const std::optional<qint64> sede = stock::sedePrincipal(db, n);
    if (porTramos)
        db.revertir();   // only read
    Informe inf;
    std::optional<productos::Altas> altas;   // PostgreSQL: products written many at a time
    if (!porTramos)
        altas.emplace(c, n);
    const auto rechazo = [](int fila, const QString &hoja, const ErrorApi &x) {
        // Validation passed the row: a refusal now is a rule of the module or a change made
        // meanwhile by someone else. Nothing is kept.
        throw ErrorApi(x.status() >= 500 ? x.status() : 409,
                       QStringLiteral("No se importó nada: la fila %1 de la hoja %2 fue rechazada (%3)").arg(fila).arg(hoja, x.mensaje()));
    };
    try {
        productos::diferirResumen(db, n);
        recorrerTodo(inf, [&](const Entidad &e, const QString &hoja) -> AlListo {
            if (porTramos)
                abrirTramo();
            codigos.emplace(db, n, e);
            cerrarTramo();
            return [&, hoja](int fila, const QJsonObject &cuerpo) {
                if (porTramos)
                    abrirTramo();
                qint64 id = 0;
                try {
                    if (e.clave == QStringLiteral("clientes")) {
                        id = clientes::crear(c, n, cuerpo, codigos->siguiente());
                    } else if (e.clave == QStringLiteral("productos")) {
                        QJsonObject p = cuerpo;
                        p.insert(QStringLiteral("codigo_comercial"), codigos->siguiente());
                        p.insert(QStringLiteral("id_sede"), *sede);
                        if (altas)
                            altas->agregar(fila, p);
                        else
                            id = productos::crear(c, n, p);
                    } else {
                        id = proveedores::crear(c, n, cuerpo, codigos->siguiente());
                    }
                } catch (const ErrorApi &x) {
                    rechazo(altas && e.clave == QStringLiteral("productos") ? altas->fallida() : fila, hoja, x);
                }
                ++filasImportadas;
                if (!porTramos)
                    return;
                escritos.ids[e.clave].append(id);
                if (tramo.elapsed() >= srv.config.tramoImportacionMs)
                    cerrarTramo();
            };
        }, [&] {
            if (altas) {
                try {
                    altas->escribir();
                } catch (const ErrorApi &x) {
                    rechazo(altas->fallida(), hojaDe.value(QStringLiteral("productos")), x);
                }
            }
            if (db.enTransaccion())
                codigos->cerrar();
        });
        if (inf.filasConError == 0) {
            if (porTramos)
                abrirTramo();
            productos::rehacerResumen(db, n);
            QStringList partes;
            for (const Entidad *e : ofrecidas)
                partes << QStringLiteral("%1 %2").arg(e->hoja).arg(inf.resumen.value(e->clave).ok);
            c.auditar(QStringLiteral("IMPORTAR"), QStringLiteral("IMPORTACION"), QVariant(),
                      QStringLiteral("%1 (archivo %2)").arg(partes.join(QStringLiteral(", ")), nombreParaAuditoria(carga.nombre)));
        }
    } catch (...) {
        if (db.enTransaccion())
            db.revertir();
        if (escritos.tramos > 0)
            deshacer(db, n, escritos);
        throw;
    }
    if (inf.filasConError > 0) {
        if (db.enTransaccion())
            db.revertir();
        if (escritos.tramos > 0)
            deshacer(db, n, escritos);
    } else {
        db.confirmar();
    }
    return respuesta(inf, ofrecidas, true, filasImportadas);
}
}
