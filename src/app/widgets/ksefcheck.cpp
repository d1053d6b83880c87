/*
 * Runs a login attempt on a worker thread and brings the outcome back to the widgets in the
 * owner's thread. The worker touches no widget: it writes a shared string, which is read only
 * after the thread has finished.
 */
#include "app/widgets/ksefcheck.h"

#include <memory>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>

#include "document/kverror.h"
#include "ksef/ksefclient.h"

void StartKsefConnectionCheck(QObject* owner, const TKsefOptions& options, QPushButton* button, QLabel* result)
{
    button->setEnabled(false);
    result->setText(QStringLiteral("Łączenie..."));
    auto answer = std::make_shared<QString>();
    QThread* thread = QThread::create([options, answer] {
        try {
            TKsefClient client(options);
            client.Authenticate();
            *answer = QStringLiteral("Połączenie działa: uwierzytelnienie w KSeF powiodło się.");
        } catch (const KvError& e) {
            *answer = e.message();
        }
    });
    // The widgets may be gone before the answer comes; these pointers then turn null.
    QPointer<QPushButton> b(button);
    QPointer<QLabel> r(result);
    QObject::connect(thread, &QThread::finished, owner, [thread, answer, b, r] {
        thread->deleteLater();
        if (b)
            b->setEnabled(true);
        if (r)
            r->setText(*answer);
    });
    // Destroying the owner blocks here for at most 20 seconds.
    QObject::connect(owner, &QObject::destroyed, thread, [thread] { thread->wait(20000); });
    thread->start();
}
