#pragma once

#include <functional>
#include <memory>

#include <QDialog>

#include "app/views/frmkontrahenci.h"
#include "masterdata/customertable.h"

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TWindowCommands;

// The customer groups table's commands; their actions keep the object names of the table.
enum class TGrupyCmd { Edytuj, Dodaj, Usun, Kopiuj, UtworzDok, First, Prior, Next, Last, Pomoc };

// "Grupy kontrahentów": the customer groups, their dialog and a serial document for a group.
class TfrmGrupy : public QDialog {
    Q_OBJECT
public:
    // `newDocument` runs the new-document dialog for a group: true when a document window was made.
    TfrmGrupy(TKontrahenciEnv env, std::function<bool(int grupId)> newDocument, QWidget* parent = nullptr);
    ~TfrmGrupy() override;

    QTableWidget* Grid() const { return m_grid; }
    QAction* Command(const QString& objectName) const;
    QAction* Command(TGrupyCmd cmd) const;
    int CurrentId() const;

    void Refresh(int grupaId = -1);
    void Edit();
    void Add();
    void Delete();
    void NewDocument();
    void UpdateCommands();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runProp(const TGroupRecord& group);
    void error(const QString& message);
    bool ask(const QString& question);
    void step(int kind);

    TKontrahenciEnv m_env;
    std::function<bool(int)> m_newDocument;
    QTableWidget* m_grid = nullptr;
    std::unique_ptr<TWindowCommands> m_commands;
    QList<TGroupRecord> m_groups;
};

// "Dane grupy kontrahentów": the group's data and its members. Members are written at once; a
// new group is written first when its members page is opened, and deleted again on "Anuluj".
class TfrmGrupaProp : public QDialog {
    Q_OBJECT
public:
    TfrmGrupaProp(const TKontrahenciEnv& env, TGroupRecord group, QWidget* parent = nullptr);

    const TGroupRecord& Group() const { return m_group; }
    bool PostedIns() const { return m_postedIns; }
    QTabWidget* Pages() const { return m_pages; }
    QLineEdit* NameBox() const { return m_nazwa; }
    QTableWidget* Members() const { return m_members; }

    // "Nowy": a customer chosen in the customers window joins the group.
    void AddMember();
    void AddMember(int kontrId);
    void RemoveMember();

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool post();
    void showMembers();
    void error(const QString& message);

    TKontrahenciEnv m_env;
    TGroupRecord m_group;
    bool m_postedIns = false;
    bool m_closing = false;
    QTabWidget* m_pages = nullptr;
    QLineEdit* m_id = nullptr;
    QLineEdit* m_nazwa = nullptr;
    QPlainTextEdit* m_uwagi = nullptr;
    QDateEdit* m_data = nullptr;
    QTableWidget* m_members = nullptr;
    QPushButton* m_remove = nullptr;
};
