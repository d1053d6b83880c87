/*
 * Takes the settings lists through their life: defaults are set first, stored values are loaded
 * over them, and changes are written back by SaveAll() or when a database list is closed. The
 * per-user lists exist from construction on, while a database list is made on demand by open()
 * from the connection remembered for its slot. Errors in saving are gathered, so that the other
 * lists get their turn before the first one is raised.
 */
#include "storage/settingsmanager.h"

#include <QtEndian>

#include "document/kverror.h"
#include "storage/settingscatalogue.h"
#include "storage/settingssecrets.h"

namespace {

// Runs every step and raises the first failure at the end, so one failing store does not keep
// the others from being saved.
class ErrorCollector {
public:
    // Only KvError is held back; another exception type leaves at once and skips the steps after
    // it.
    template <typename F>
    void run(F&& f)
    {
        try {
            f();
        } catch (const KvError& e) {
            if (!m_first)
                m_first = e;
        }
    }
    void raise()
    {
        if (m_first)
            throw *m_first;
    }

private:
    std::optional<KvError> m_first;
};

} // namespace

TSettingsManager::TSettingsManager(const QString& DefaultRegKey, const QString&, const QString& iniFile)
    : TSettingsManager(DefaultRegKey, iniFile, DeferInit{})
{
    Init();
}

// Leaves the lists unset until Init() runs. A virtual call made from the base constructor would
// reach only the base DefineDefaults(), so the derived class uses this constructor and calls
// Init() from its own body.
TSettingsManager::TSettingsManager(const QString& DefaultRegKey, const QString& iniFile, DeferInit)
    : FDefaultRegKey(DefaultRegKey), m_iniFile(iniFile)
{
}

TSettingsManager::~TSettingsManager() = default;

void TSettingsManager::Init()
{
    FRegMain = std::make_unique<TRegSettings>(FDefaultRegKey + QStringLiteral("\\Main"), false, m_iniFile);
    FRegForms = std::make_unique<TRegSettings>(FDefaultRegKey + QStringLiteral("\\Forms"), false, m_iniFile);
    DefineDefaults();
    for (TRegSettings* list : {FRegMain.get(), FRegForms.get()}) {
        try {
            list->Load();
        } catch (const KvError& e) {
            m_loadErrors << e.message();
        }
    }
    // Counted after the load, which would otherwise overwrite the new number. A stored 41 becomes
    // 42; when GetInt() throws, count is still 0 and the counter becomes 1.
    const QString starts = QStringLiteral("StartsCount");
    qint32 count = 0;
    try {
        count = FRegMain->GetInt(starts);
    } catch (const KvError&) {
        // a damaged counter starts again
    }
    FRegMain->SetInt(starts, count + 1);
}

void TSettingsManager::DefineDefaults()
{
    ApplyCatalogueDefaults(*FRegMain, TSettingStore::RegMain, TSettingLayer::Base);
}

void TSettingsManager::SaveAll()
{
    ErrorCollector errors;
    errors.run([&] { FRegMain->Save(); });
    errors.run([&] { FRegForms->Save(); });
    errors.raise();
}

// Limits the size first, then moves the left and top edges in, then pulls back what sticks out on
// the right or bottom. As the size already fits, that last shift cannot pass the left or top edge.
// On a 1920 by 1080 desktop at 0,0, a 400 by 300 window at 1800,-20 gets top 0, would end at 2200
// and moves 280 left, to 1520,0.
QRect TSettingsManager::FitToDesktop(const QRect& bounds, const QRect& desktop)
{
    const int width = std::min(bounds.width(), desktop.width());
    const int height = std::min(bounds.height(), desktop.height());
    int left = std::max(bounds.x(), desktop.x());
    int top = std::max(bounds.y(), desktop.y());
    const int rightEdge = desktop.x() + desktop.width();
    const int bottomEdge = desktop.y() + desktop.height();
    if (left + width > rightEdge)
        left -= left + width - rightEdge;
    if (top + height > bottomEdge)
        top -= top + height - bottomEdge;
    return QRect(left, top, width, height);
}

std::optional<QRect> TSettingsManager::LoadFormBounds(const QString& className, const QRect& current,
                                                      const QRect& desktop, bool onlyPosition)
{
    const QString name = className + QStringLiteral("Bounds");
    const TData* d = FRegForms->Find(name);
    if (!d || d->IsEmpty())
        return std::nullopt;
    const QByteArray b = d->SData();
    if (b.size() != 16)
        return std::nullopt; // not a rectangle: keep the window where it is
    const qint32 l = qFromLittleEndian<qint32>(b.constData());
    const qint32 t = qFromLittleEndian<qint32>(b.constData() + 4);
    const qint32 r = qFromLittleEndian<qint32>(b.constData() + 8);
    const qint32 bt = qFromLittleEndian<qint32>(b.constData() + 12);
    QRect rect(l, t, r - l, bt - t);
    // Replaced before the fitting, so the position is checked against the size the window will
    // keep.
    if (onlyPosition)
        rect.setSize(current.size());
    return FitToDesktop(rect, desktop);
}

void TSettingsManager::SaveFormBounds(const QString& className, const QRect& bounds, bool)
{
    QByteArray b(16, Qt::Uninitialized);
    qToLittleEndian<qint32>(bounds.x(), b.data());
    qToLittleEndian<qint32>(bounds.y(), b.data() + 4);
    // Computed from the width because QRect::right() is one less than the exclusive edge: 800 by
    // 600 at 100,50 is stored as 100, 50, 900, 650.
    qToLittleEndian<qint32>(bounds.x() + bounds.width(), b.data() + 8);
    qToLittleEndian<qint32>(bounds.y() + bounds.height(), b.data() + 12);
    FRegForms->SetBinary(className + QStringLiteral("Bounds"), b);
}

// ---------------------------------------------------------------------------------------------

TDbSettingsManager::TDbSettingsManager(const QString& DefaultRegKey, const QString&, const QString& iniFile)
    : TSettingsManager(DefaultRegKey, iniFile, DeferInit{}), m_secrets(std::make_unique<TSecretStore>())
{
    Init();
}

TDbSettingsManager::~TDbSettingsManager() = default;

void TDbSettingsManager::DefineDefaults()
{
    TSettingsManager::DefineDefaults();
    ApplyCatalogueDefaults(*FRegMain, TSettingStore::RegMain, TSettingLayer::Connection);
}

void TDbSettingsManager::SaveAll()
{
    ErrorCollector errors;
    if (FDbMain)
        errors.run([&] { FDbMain->Save(); });
    if (FDbSec)
        errors.run([&] { FDbSec->Save(); });
    errors.run([&] { TSettingsManager::SaveAll(); });
    errors.raise();
}

void TDbSettingsManager::SetSecretStore(std::unique_ptr<TSecretStore> store)
{
    m_secrets = std::move(store);
    // Lists opened earlier were given the former store's address, so each is handed the new one;
    // later lists get it from open().
    for (TDBSettings* l : {FDbMain.get(), FDbSec.get()})
        if (l)
            l->SetSecrets(m_secrets.get(), TDBSettings::SecretScope(l->Database()), SecretSettingNames());
}

TDBSettings* TDbSettingsManager::open(std::unique_ptr<TDBSettings>& slot, const QSqlDatabase& db)
{
    if (slot)
        return slot.get();
    if (!db.isValid() || !db.isOpen())
        return nullptr;
    // The slot is filled before the defaults are defined, so a handler called from there can
    // already compare its list with DbMainIfOpen(). A failure empties it again, and the next call
    // starts over.
    slot = std::make_unique<TDBSettings>(db, FTableName);
    slot->SetSecrets(m_secrets.get(), TDBSettings::SecretScope(db), SecretSettingNames());
    try {
        DefineDbDefaults(*slot);
        slot->Load();
    } catch (...) {
        slot->NeedSave(); // nothing of it may be written on the way out
        slot.reset();
        throw;
    }
    return slot.get();
}

void TDbSettingsManager::close(std::unique_ptr<TDBSettings>& slot)
{
    if (!slot)
        return;
    // Held back until the slot is empty, so a list that cannot be saved does not block opening
    // another in its place.
    std::optional<KvError> failure;
    try {
        slot->Save();
    } catch (const KvError& e) {
        failure = e;
        slot->NeedSave();
    }
    slot.reset();
    if (failure)
        throw *failure;
}

TDBSettings* TDbSettingsManager::GetDbMain() { return open(FDbMain, m_mainConnection); }
TDBSettings* TDbSettingsManager::GetDbSec() { return open(FDbSec, m_secConnection); }

void TDbSettingsManager::OpenDbSettings(const QSqlDatabase& connection, bool IsMain)
{
    std::unique_ptr<TDBSettings>& slot = IsMain ? FDbMain : FDbSec;
    // The previous list's failure to save is reported after the new list is open.
    std::optional<KvError> failure;
    try {
        // The old list has to go first: open() returns a filled slot as it is and would ignore the
        // new connection.
        close(slot);
    } catch (const KvError& e) {
        failure = e;
    }
    (IsMain ? m_mainConnection : m_secConnection) = connection;
    IsMain ? GetDbMain() : GetDbSec();
    if (failure)
        throw *failure;
}

void TDbSettingsManager::CloseDbSettings(bool Main)
{
    close(Main ? FDbMain : FDbSec);
}

void TDbSettingsManager::SetTableName(const QString& Value)
{
    // Checked before anything is closed, so a name rejected by an exception leaves the open lists
    // alone. They are then saved under the old table name, and the next GetDbMain() or GetDbSec()
    // uses the new one.
    TDBSettings::CheckTableName(Value);
    ErrorCollector errors;
    errors.run([&] { close(FDbMain); });
    errors.run([&] { close(FDbSec); });
    FTableName = Value;
    errors.raise();
}

void TDbSettingsManager::DefineDbDefaults(TVariableList& list)
{
    ApplyCatalogueDefaults(list, TSettingStore::DbMain, TSettingLayer::Base);
    if (OnDefineDbSettings)
        OnDefineDbSettings(*this, list);
}
