#pragma once

#include <functional>

#include <QDialog>

#include "app/docwindow/dokdialogenv.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TDokSprzedazy;

// "Zmiana kursu": the exchange rate of a document, typed by hand or fetched from the national
// bank for a date. The fetch runs while the dialog stays usable and can be stopped; nothing
// reaches the document unless the dialog is closed with OK.
// The last working day (Monday to Friday) before `day`: the day of the bank's rate table that a
// document of that sale day takes.
QDate LastWorkingDayBefore(const QDate& day);

class TfrmKurs : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKurs(QWidget* parent = nullptr);
    ~TfrmKurs() override;

    std::function<TCancel(const QString& waluta, const QDate& day, TRateDone done)> FetchRate;
    TDialogHooks Hooks; // help (F1 and "Pomoc")

    // Prefills the controls; the publication date only with a table number, else today.
    void UstawKontrolki(const QString& waluta, const QString& tabela, const QDate& dataPublikacji,
                        const QDate& dataObowiazywania, Money kurs);
    // Prefills from a document: its rate and table, its issue date as the date wanted.
    void Prepare(const TDokSprzedazy& dok);
    // The rate, table number and publication date shown.
    TRateInfo Result() const;

    // "Pobierz kurs wg powyższej daty" (while a fetch runs, the same button stops it).
    void Pobierz();
    bool Fetching() const { return bool(m_cancel); }

    QLineEdit* RateEdit() const { return m_kurs; }
    QLineEdit* TableEdit() const { return m_tabela; }
    QDateEdit* WantedDate() const { return m_obowiazywania; }
    QDateEdit* PublishedDate() const { return m_publikacja; }
    QPushButton* FetchButton() const { return m_pobierz; }
    QPushButton* OkButton() const { return m_ok; }
    QLabel* Status() const { return m_status; }

    void accept() override;
    void done(int result) override;

private:
    void finished(const TRateReply& reply);
    void stop();
    void showFetching(bool on);

    QString m_waluta;
    QLabel* m_walutaLabel;
    QLineEdit* m_kurs;
    QDateEdit* m_obowiazywania;
    QLineEdit* m_tabela;
    QDateEdit* m_publikacja;
    QLabel* m_status;
    QPushButton* m_pobierz;
    QPushButton* m_ok;
    TCancel m_cancel;
};
