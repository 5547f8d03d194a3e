#pragma once
// The toolkit's own texts (print, file and colour dialogs, standard buttons, context menus) in Spanish:
// Qt's Spanish catalogue from Qt's translations folder, installed once for the run.
//
//   QApplication app(argc, argv);
//   textos_qt::instalar();   // false when the system lacks the catalogue (the dialogs stay in English)
namespace textos_qt {
bool instalar();
}
