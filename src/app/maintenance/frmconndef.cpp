/*
 * Builds a form for one connection definition, tests what was typed and writes the result to the
 * definitions list. The chosen kind drives the form: kindChanged shows the rows that fit it and
 * fills in defaults for a new definition, then tlsChanged decides on the CA row. On OK, accept
 * calls TryAccept, which turns the fields into a TConnDef with FieldsDef, runs testConnection on
 * it and stores it only when that threw no KvError. An empty m_editName marks a new definition,
 * and m_original carries the parameters that have no field here.
 */
#include "app/maintenance/frmconndef.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/messagedlg.h"
#include "document/kverror.h"
#include "document/settingnames.h"
#include "storage/connection.h"
#include "storage/connsettings.h"

namespace {

const QString kConnectFailed = QStringLiteral("Nie udało się nawiązać połączenia. Spróbuj skorygować ustawienia. "
                                              "Treść błędu:\r\n%1");

// Maps a row of the kind list to a driver id. The list is filled from GetDriverObjects() but the
// row is used here as an index into DriverLinks(), so both must keep the same order. An index out
// of range, such as -1 for no choice, gives an empty id; callers check the link they look up with
// it for null.
QString driverIdAt(int index)
{
    const auto& links = DriverLinks();
    return index >= 0 && index < static_cast<int>(links.size()) ? links.at(static_cast<size_t>(index)).id : QString();
}

// The reverse of driverIdAt. An unknown id gives -1, which is also the combo box's value for no
// selection, so such a definition opens with no kind chosen.
int indexOfDriver(const QString& id)
{
    const auto& links = DriverLinks();
    for (size_t i = 0; i < links.size(); ++i)
        if (links.at(i).id == id)
            return static_cast<int>(i);
    return -1;
}

} // namespace

TfrmConnDef::TfrmConnDef(TAnyDacModule& module, const QString& editName, QWidget* parent)
    : QDialog(parent), m_module(module), m_editName(editName)
{
    setObjectName(QStringLiteral("TfrmConnDef"));
    setWindowTitle(QStringLiteral("Połączenie z bazą danych"));
    auto* layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    m_form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    layout->addLayout(m_form);

    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("cbxKind"));
    for (const auto& [name, driver] : GetDriverObjects())
        m_kind->addItem(name, driver ? driver->id : QString());
    m_kind->setPlaceholderText(QStringLiteral("(wybierz rodzaj bazy danych)"));
    m_form->addRow(QStringLiteral("Rodzaj połączenia"), m_kind);

    // The edit and its button share one container widget, so a single setRowVisible call hides or
    // shows the whole row.
    m_fileRow = new QWidget(this);
    auto* fl = new QHBoxLayout(m_fileRow);
    fl->setContentsMargins(0, 0, 0, 0);
    m_file = new QLineEdit(m_fileRow);
    m_file->setObjectName(QStringLiteral("edtFile"));
    m_file->setMinimumWidth(360);
    auto* browseBtn = new QToolButton(m_fileRow);
    browseBtn->setText(QStringLiteral("…"));
    browseBtn->setToolTip(QStringLiteral("Wybierz plik bazy danych"));
    connect(browseBtn, &QToolButton::clicked, this, &TfrmConnDef::browse);
    fl->addWidget(m_file, 1);
    fl->addWidget(browseBtn);
    m_form->addRow(QStringLiteral("Lokalizacja bazy danych "), m_fileRow);

    m_database = new QLineEdit(this);
    m_database->setObjectName(QStringLiteral("edtDatabase"));
    m_form->addRow(QStringLiteral("Nazwa bazy danych "), m_database);
    m_server = new QComboBox(this);
    m_server->setObjectName(QStringLiteral("cbxServer"));
    m_server->setEditable(true);
    m_server->addItem(QStringLiteral("localhost"));
    m_form->addRow(QStringLiteral("Adres serwera"), m_server);
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("edtPort"));
    // The range starts at 1, so a definition without a port cannot be shown as 0; loading replaces
    // it with 3306.
    m_port->setRange(1, 65535);
    m_port->setValue(3306);
    m_form->addRow(QStringLiteral("Port"), m_port);
    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("edtUser"));
    m_form->addRow(QStringLiteral("Użytkownik"), m_user);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_form->addRow(QStringLiteral("Hasło"), m_password);
    m_tls = new QComboBox(this);
    m_tls->setObjectName(QStringLiteral("cbxTls"));
    // Each entry carries its mode as item data and is found again with findData, so the code does
    // not depend on the order of the entries.
    m_tls->addItem(QStringLiteral("Wyłączone"), int(TTlsMode::Off));
    m_tls->addItem(QStringLiteral("Wymagane"), int(TTlsMode::Required));
    m_tls->addItem(QStringLiteral("Wymagane, z weryfikacją certyfikatu serwera"), int(TTlsMode::VerifyCA));
    m_tls->setCurrentIndex(m_tls->findData(int(TTlsMode::Required)));
    m_tls->setToolTip(QStringLiteral("Szyfrowanie chroni hasło i dane przesyłane przez sieć. Bez weryfikacji "
                                     "certyfikatu połączenie jest szyfrowane, ale program nie sprawdza, z jakim "
                                     "serwerem się łączy."));
    m_form->addRow(QStringLiteral("Szyfrowanie (TLS)"), m_tls);
    m_caRow = new QWidget(this);
    auto* cl = new QHBoxLayout(m_caRow);
    cl->setContentsMargins(0, 0, 0, 0);
    m_caFile = new QLineEdit(m_caRow);
    m_caFile->setObjectName(QStringLiteral("edtCAFile"));
    m_caFile->setPlaceholderText(QStringLiteral("plik PEM urzędu, który podpisał certyfikat serwera"));
    auto* caBtn = new QToolButton(m_caRow);
    caBtn->setText(QStringLiteral("…"));
    caBtn->setToolTip(QStringLiteral("Wybierz plik certyfikatu CA"));
    connect(caBtn, &QToolButton::clicked, this, &TfrmConnDef::browseCA);
    cl->addWidget(m_caFile, 1);
    cl->addWidget(caBtn);
    m_form->addRow(QStringLiteral("Certyfikat CA"), m_caRow);
    m_mariaLink = new QLabel(QStringLiteral("<a href=\"#\">Pobierz i zainstaluj serwer MariaDB</a>"), this);
    m_mariaLink->setObjectName(QStringLiteral("lblMariaDb"));
    connect(m_mariaLink, &QLabel::linkActivated, this, &TfrmConnDef::showServerInstallHelp);
    m_form->addRow(QString(), m_mariaLink);

    setMinimumWidth(520);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmConnDef::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Connected only after all widgets exist and the lists are filled, because both handlers touch
    // rows that are created late in this constructor.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &TfrmConnDef::kindChanged);
    connect(m_tls, &QComboBox::currentIndexChanged, this, &TfrmConnDef::tlsChanged);

    // A name that is not among the definitions takes the else branch, which clears m_editName; OK
    // then adds a new definition instead of updating one.
    if (const TConnDef* def = m_module.ConnDefs().Find(editName)) {
        m_original = *def;
        // Set before the index changes, so kindChanged sees no change of kind. Together with the
        // non-empty m_editName this keeps defaults from being written into the fields of an
        // existing definition.
        m_lastKind = indexOfDriver(def->DriverID());
        m_kind->setCurrentIndex(m_lastKind);
        // The kind of an existing definition stays what it is.
        m_kind->setEnabled(false);
        if (def->Driver() && def->Driver()->baseId == QLatin1String("SQLite")) {
            m_file->setText(QDir::toNativeSeparators(def->Database()));
        } else {
            m_database->setText(def->Database());
            m_server->setCurrentText(def->Server());
            m_port->setValue(def->Port() > 0 ? def->Port() : 3306);
            m_user->setText(def->UserName());
            m_password->setText(def->Password());
            m_tls->setCurrentIndex(m_tls->findData(int(def->TlsMode())));
            m_caFile->setText(QDir::toNativeSeparators(def->TlsCAFile()));
        }
    } else {
        m_editName.clear();
        // A combo box can select its first entry by itself while it is being filled; -1 takes that
        // back, so the user has to choose a kind.
        m_kind->setCurrentIndex(-1);
    }
    // Called directly because setCurrentIndex emits no signal when the index is already the
    // current one, and the rows would then all stay visible.
    kindChanged();
}

int TfrmConnDef::Kind() const
{
    return m_kind->currentIndex();
}

// Works through the combo box's signal, so kindChanged runs as it does for a choice made by the
// user. Setting the index that is already current does nothing, and typed values stay.
void TfrmConnDef::SetKind(int index)
{
    m_kind->setCurrentIndex(index);
}

// Shows the rows by the base id of the driver, not by its own id, so all drivers of one base share
// a layout. With no driver chosen, both the file row and the server rows are hidden.
void TfrmConnDef::kindChanged()
{
    const int index = m_kind->currentIndex();
    const TDriverLink* d = GetDriverLink(driverIdAt(index));
    const bool sqlite = d && d->baseId == QLatin1String("SQLite");
    const bool server = d && d->baseId == QLatin1String("MySQL");
    m_form->setRowVisible(m_fileRow, sqlite);
    // The casts give the initializer list one element type; the widgets are of different classes
    // and the loop would not compile without them.
    for (QWidget* w : {static_cast<QWidget*>(m_database), static_cast<QWidget*>(m_server),
                       static_cast<QWidget*>(m_port), static_cast<QWidget*>(m_user),
                       static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_tls)})
        m_form->setRowVisible(w, server);
    m_form->setRowVisible(m_mariaLink, d && d->id == QLatin1String("SrvMariaDbDriver"));

    // Defaults are written only when the definition is new, the kind really changed and a driver
    // was found. Going from SQLite to a server kind and back therefore puts the default path over
    // a file typed earlier, while picking the same kind again leaves it alone.
    if (m_editName.isEmpty() && index != m_lastKind && d) {
        // Defaults of a new definition of the chosen kind.
        if (sqlite) {
            m_file->setText(QDir::toNativeSeparators(m_module.LocalAppDataPath() + m_module.DefaultDBFolderName +
                                                     QLatin1Char('/') + m_module.DefaultDBFileName));
        } else {
            m_server->setCurrentText(QStringLiteral("localhost"));
            m_port->setValue(d->id == QLatin1String("SrvMariaDbDriver") ? 3307 : 3306);
            m_database->setText(QStringLiteral("kalvero2db"));
            m_user->clear();
            m_password->clear();
            m_tls->setCurrentIndex(m_tls->findData(int(TTlsMode::Required)));
        }
    }
    // Updated after the comparison above, which needs the previous value. tlsChanged has to
    // follow, since the CA row depends on the kind as well as on the TLS mode.
    m_lastKind = index;
    tlsChanged();
}

void TfrmConnDef::tlsChanged()
{
    const TDriverLink* d = GetDriverLink(driverIdAt(m_kind->currentIndex()));
    const bool server = d && d->baseId == QLatin1String("MySQL");
    // Both conditions are needed: after a switch from a server with VerifyCA to SQLite the hidden
    // TLS list still holds VerifyCA, and only the kind hides the CA row.
    m_form->setRowVisible(m_caRow, server && m_tls->currentData().toInt() == int(TTlsMode::VerifyCA));
    adjustSize();
}

void TfrmConnDef::browseCA()
{
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("Certyfikat CA"), QDir::fromNativeSeparators(m_caFile->text()),
        QStringLiteral("Certyfikaty (*.pem *.crt *.cer);;Wszystkie pliki (*)"));
    if (!file.isEmpty())
        m_caFile->setText(QDir::toNativeSeparators(file));
}

// Uses the save dialog because the file may not exist yet; testConnection offers to create it. The
// overwrite question is turned off, since choosing an existing file means connecting to it.
// Cancelling gives an empty string and keeps the field as it was.
void TfrmConnDef::browse()
{
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("Lokalizacja bazy danych"), QDir::fromNativeSeparators(m_file->text()),
        QStringLiteral("Bazy SQLite (*.sqlite);;Wszystkie pliki (*)"), nullptr, QFileDialog::DontConfirmOverwrite);
    if (!file.isEmpty())
        m_file->setText(QDir::toNativeSeparators(file));
}

// Only shows instructions and runs nothing itself. The dialog lives on the stack, which works
// because exec() blocks until it is closed.
void TfrmConnDef::showServerInstallHelp()
{
    QDialog dlg(this);
    dlg.setWindowTitle(QStringLiteral("Instalacja serwera MariaDB"));
    auto* l = new QVBoxLayout(&dlg);
    auto* text = new QTextBrowser(&dlg);
    text->setOpenExternalLinks(false);
    text->setHtml(QStringLiteral(
        "<p>Serwer MariaDB instaluje się z pakietów systemu, nie z programu kalVERO 2.</p>"
        "<p>W systemach Debian i Ubuntu wykonaj w terminalu (potrzebne są uprawnienia administratora):</p>"
        "<pre>sudo apt install mariadb-server\nsudo mysql_secure_installation</pre>"
        "<p>Następnie utwórz użytkownika dla programu, na przykład:</p>"
        "<pre>sudo mariadb -e \"CREATE USER 'kalvero'@'localhost' IDENTIFIED BY 'hasło';\n"
        "  GRANT ALL ON kalvero2db.* TO 'kalvero'@'localhost';\"</pre>"
        "<p>Serwer systemowy nasłuchuje na porcie 3306. Podaj tu jego adres, port, użytkownika i hasło; bazę "
        "danych program może utworzyć sam przy zatwierdzaniu ustawień.</p>"
        "<p>W innych dystrybucjach pakiet nazywa się zwykle <i>mariadb-server</i> lub <i>mariadb</i>.</p>"));
    l->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dlg);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Zamknij"));
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    l->addWidget(buttons);
    dlg.resize(560, 380);
    dlg.exec();
}

// Starts from a copy of m_original, so parameters that have no field survive an edit. Since the
// kind of an existing definition is locked, file and server parameters do not get mixed in it.
// Without a chosen driver the result is an empty definition, which testConnection rejects.
TConnDef TfrmConnDef::FieldsDef() const
{
    TConnDef def(m_original);
    const QString id = driverIdAt(m_kind->currentIndex());
    const TDriverLink* d = GetDriverLink(id);
    if (!d)
        return TConnDef();
    def.SetParam(QStringLiteral("DriverID"), id);
    if (d->baseId == QLatin1String("SQLite")) {
        // Stored with forward slashes and without redundant parts: " /data/./old/../shop.sqlite"
        // becomes "/data/shop.sqlite". An empty field stays empty, and testConnection relies on
        // that to ask for a file name.
        def.SetParam(QStringLiteral("Database"), QDir::cleanPath(QDir::fromNativeSeparators(m_file->text().trimmed())));
        // Set only when absent, so an edited definition keeps the open mode it already has.
        if (!def.HasParam(QStringLiteral("OpenMode")))
            def.SetParam(QStringLiteral("OpenMode"), QStringLiteral("CreateUTF16"));
    } else {
        def.SetParam(QStringLiteral("Server"), m_server->currentText().trimmed());
        def.SetParam(QStringLiteral("Port"), QString::number(m_port->value()));
        def.SetParam(QStringLiteral("Database"), m_database->text().trimmed());
        // User name and password are taken untrimmed, unlike the server and database names,
        // because spaces can be part of them.
        def.SetParam(QStringLiteral("User_Name"), m_user->text());
        def.SetParam(QStringLiteral("Password"), m_password->text());
        def.SetParam(QStringLiteral("CharacterSet"), QStringLiteral("utf8"));
        def.SetParam(QStringLiteral("CreateDatabase"), QStringLiteral("0"));
        const auto tls = TTlsMode(m_tls->currentData().toInt());
        def.SetTlsMode(tls);
        // The path is removed in the other modes; otherwise the copy of m_original would keep a CA
        // file that no longer applies.
        if (tls == TTlsMode::VerifyCA)
            def.SetParam(QStringLiteral("TLS_CA"), QDir::fromNativeSeparators(m_caFile->text().trimmed()));
        else
            def.RemoveParam(QStringLiteral("TLS_CA"));
    }
    def.SetParam(QStringLiteral("MonitorBy"), QStringLiteral("Remote"));
    return def;
}

// Returns normally only when the connection worked, and reports each refusal or failure as a
// KvError for TryAccept to show. It can have side effects before the definition is stored: a new
// folder for a SQLite file, or a new database on the server.
void TfrmConnDef::testConnection(const TConnDef& def)
{
    const TDriverLink* d = def.Driver();
    if (!d)
        throw KvError(kConnectFailed.arg(QStringLiteral("Nie określono rodzaju połączenia z bazą danych.")));
    if (d->baseId == QLatin1String("SQLite")) {
        const QString file = def.Database();
        // The folder check comes before the existence check, because an existing folder would pass
        // the latter as if it were a database file.
        if (file.isEmpty() || QFileInfo(file).isDir())
            throw KvError(kConnectFailed.arg(QStringLiteral("Podaj nazwę pliku bazy danych.")));
        if (!QFileInfo::exists(file)) {
            if (bsMessageDlg(QStringLiteral("Podany plik nie istnieje: %1\r\nCzy utworzyć plik bazy danych o podanej "
                                            "ścieżce i nazwie?")
                                 .arg(QDir::toNativeSeparators(file)),
                             mtConfirmation, QString(), mbYesNo, this) != mrYes)
                throw KvError(kConnectFailed.arg(QStringLiteral("Brak pliku bazy danych")));
            // Only the folder is made here. mkpath also succeeds when the folder already exists,
            // so just a real failure ends in the error.
            if (!QDir().mkpath(QFileInfo(file).absolutePath()))
                throw KvError(kConnectFailed.arg(QStringLiteral("Nie można utworzyć folderu %1.")
                                                     .arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath()))));
        }
    } else {
        bool exists = false;
        // A failure at this point concerns the server itself, such as a wrong address or login, so
        // it is reported before any question about creating a database. The detail of the error is
        // passed on unchanged.
        try {
            exists = TAnyDacModule::ServerDatabaseExists(def);
        } catch (const KvError& e) {
            throw KvError(kConnectFailed.arg(e.message()), e.detail());
        }
        if (!exists) {
            const QString name = def.Database();
            // One arg() call fills both places of %1, as QString replaces each occurrence of the
            // lowest numbered marker.
            const QString question =
                QStringLiteral(
                    "Połączenie z serwerem zostalo nawiązane. Jednak baza o nazwie \"%1\" nie istnieje.\r\nCzy "
                    "spróbować utworzyć bazę danych o nazwie \"%1\" na wskazanym serwerze?\r\n\r\nUwaga: Musisz "
                    "posiadać uprawnienia do wykonania tej czynności.\r\nKliknij \"Nie\" jeśli nie posiadasz "
                    "uprawnień. Wrócisz do ustawień połączenia \r\ngdzie możesz podać nazwę użytkownika "
                    "posiadającego uprawnienia do utworzenia \r\nbazy (np. \"root\"). Ze względów bezpieczeństwa "
                    "nalezy zmienić nazwę użytkownika \r\ni hasło na nieposiadające uprawnień administracyjnych po "
                    "utworzeniu bazy.")
                    .arg(name);
            if (bsMessageDlg(question, mtConfirmation, QString(), mbYesNo, this) != mrYes)
                throw KvError(QString()); // back to the settings without a further message
            // Has its own message, since the server was reached and the usual cause is a missing
            // right rather than the connection settings.
            try {
                TAnyDacModule::CreateServerDatabase(def);
            } catch (const KvError& e) {
                throw KvError(QStringLiteral("Nie udalo się utworzyć bazy danych na serwerze. Być może brak "
                                             "odpowiednich uprawnień. Treść błędu:\r\n%1")
                                  .arg(e.message()),
                              e.detail());
            }
            bsMessageDlg(QStringLiteral("Bazę danych \"%1\" utworzono prawidłowo. Kliknij OK aby zapisać ustawienia.")
                             .arg(name),
                         mtInformation, QString(), mbOK, this);
        }
    }
    // The final check, run for both kinds after the file's folder or the server database has been
    // taken care of.
    m_module.TestConnection(def);
}

// Tests first and changes the stored definitions only afterwards, so a failed test leaves them
// untouched. Any KvError from the steps below ends in the handler, which returns false.
bool TfrmConnDef::TryAccept()
{
    TConnDef def = FieldsDef();
    try {
        testConnection(def);
        def.SetName(m_module.MakeConnDefName(def, m_editName));
        TDbConnection& main = m_module.MainADConnection();
        // HasDef() is checked before Def() is read. The main connection needs its own path below
        // only when it uses the very definition being edited.
        const bool editsMain = !m_editName.isEmpty() && main.HasDef() && main.Def().Name() == m_editName;
        // Remembered now, because the old definition is deleted before the database can be opened
        // again.
        const bool wasOpen = editsMain && main.Connected();
        TConnDefs& defs = m_module.ConnDefs();
        if (editsMain) {
            // The main connection keeps a copy of its definition: drop it with the old entry so
            // that reopening takes the edited parameters.
            const bool wasDefault = m_module.Settings() &&
                                    m_module.Settings()->RegMain().GetStr(Stng::DbConnDef) == m_editName;
            m_module.DeleteConnDef(m_editName);
            defs.Add(def);
            defs.Save();
            // The default setting holds a definition's name. It is compared before the old entry
            // is deleted and written again afterwards, so the default follows the definition even
            // if def.Name() differs from the old name.
            if (wasDefault) {
                m_module.Settings()->RegMain().SetStr(Stng::DbConnDef, def.Name());
                m_module.Settings()->SaveRegMain();
            }
            m_storedName = def.Name();
            // A connection that was closed when the dialog opened stays closed; its new parameters
            // are used the next time it is opened.
            if (wasOpen)
                m_module.OpenDatabase(main, def.Name());
            return true;
        }
        if (m_editName.isEmpty())
            defs.Add(def);
        else
            defs.Update(m_editName, def);
        defs.Save();
        m_storedName = def.Name();
        return true;
    } catch (const KvError& e) {
        // An empty message means that the user declined to create the server database; the dialog
        // stays open without a second message.
        if (!e.message().isEmpty())
            bsMessageDlg(e.message(), mtError, QString(), mbOK, this);
        return false;
    }
}

// Overrides the dialog's own slot, so that the OK button closes the dialog only after a successful
// test and save.
void TfrmConnDef::accept()
{
    if (TryAccept())
        QDialog::accept();
}
