#pragma once
// Awaiting a platform dialog opened with open() (print, file choice) instead of a nested exec():
//
//   QPointer<QFileDialog> d = new QFileDialog(padre, titulo);
//   d->open();
//   const int r = co_await EsperaDialogo(d);      // QDialog::Accepted or Rejected
//   ... read d (when it still exists) ...; delete d.data();
//
// It resumes once the dialog is finished or destroyed, whichever comes first, and never inside the
// dialog's own signal, so the dialog can be deleted right after.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>

class EsperaDialogo {
public:
    explicit EsperaDialogo(QDialog *d) : dialogo_(d) {}
    bool await_ready() const { return !dialogo_; }
    void await_suspend(std::coroutine_handle<> h)
    {
        auto reanudado = std::make_shared<bool>(false);
        auto resultado = resultado_;
        auto reanudar = [h, reanudado]() {
            if (*reanudado)
                return;
            *reanudado = true;
            QTimer::singleShot(0, [h] { h.resume(); });
        };
        QObject::connect(dialogo_, &QDialog::finished, dialogo_, [reanudar, resultado](int r) {
            *resultado = r;
            reanudar();
        });
        QObject::connect(dialogo_, &QObject::destroyed, qApp, [reanudar] { reanudar(); });
    }
    int await_resume() const { return *resultado_; }

private:
    QPointer<QDialog> dialogo_;
    std::shared_ptr<int> resultado_ = std::make_shared<int>(QDialog::Rejected);
};
