// libsecret's headers give the types only: the library itself is loaded when the keyring is first
// asked for, so the commands that never reach it load no GLib object system, GIO or libsecret.
// libsecret first: its GLib headers use names that Qt's headers turn into keywords.
#include <libsecret/secret.h>

#include "storage/keyring.h"

#include <QFileInfo>
#include <QLibrary>

#include "document/kverror.h"

namespace {

const SecretSchema* keySchema()
{
    static const SecretSchema schema = {
        "org.orvelt.kalvero2.SecretsKey",
        SECRET_SCHEMA_NONE,
        {{"store", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// The calls made into libsecret and the GLib it brings, resolved from the loaded library (its
// dependencies answer for GLib, GObject and GIO).
struct TSecretApi {
    decltype(&g_bus_get_sync) busGetSync = nullptr;
    decltype(&g_dbus_connection_call_sync) connectionCallSync = nullptr;
    decltype(&g_variant_new) variantNew = nullptr;
    decltype(&g_variant_get) variantGet = nullptr;
    decltype(&g_variant_unref) variantUnref = nullptr;
    decltype(&g_variant_type_checked_) variantTypeChecked = nullptr;
    decltype(&g_clear_error) clearError = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&secret_password_lookup_sync) lookupSync = nullptr;
    decltype(&secret_password_store_sync) storeSync = nullptr;
    decltype(&secret_password_free) passwordFree = nullptr;
};

template <typename F>
bool resolve(QLibrary& lib, F& to, const char* name)
{
    to = reinterpret_cast<F>(lib.resolve(name));
    return to != nullptr;
}

// Loaded once, on first use; nothing when the library or one of its calls is missing, which is
// the same to the caller as a session with no keyring.
const TSecretApi* secretApi()
{
    static const TSecretApi* api = []() -> const TSecretApi* {
        static QLibrary lib(QStringLiteral("secret-1"), 0);
        if (!lib.load())
            return nullptr;
        static TSecretApi a;
        const bool all = resolve(lib, a.busGetSync, "g_bus_get_sync")
            && resolve(lib, a.connectionCallSync, "g_dbus_connection_call_sync")
            && resolve(lib, a.variantNew, "g_variant_new") && resolve(lib, a.variantGet, "g_variant_get")
            && resolve(lib, a.variantUnref, "g_variant_unref")
            && resolve(lib, a.variantTypeChecked, "g_variant_type_checked_")
            && resolve(lib, a.clearError, "g_clear_error") && resolve(lib, a.objectUnref, "g_object_unref")
            && resolve(lib, a.lookupSync, "secret_password_lookup_sync")
            && resolve(lib, a.storeSync, "secret_password_store_sync")
            && resolve(lib, a.passwordFree, "secret_password_free");
        return all ? &a : nullptr;
    }();
    return api;
}

KvError keyringError(const TSecretApi* api, GError* error)
{
    const QString detail = error ? QString::fromUtf8(error->message) : QString();
    if (api)
        api->clearError(&error);
    return KvError(QStringLiteral("Pęk kluczy pulpitu odmówił dostępu do klucza zaszyfrowanych haseł."), detail);
}

const TSecretApi* loadedApi()
{
    const TSecretApi* api = secretApi();
    if (!api)
        throw KvError(QStringLiteral("Pęk kluczy pulpitu odmówił dostępu do klucza zaszyfrowanych haseł."),
                      QStringLiteral("libsecret-1 could not be loaded"));
    return api;
}

// A session bus that is there: its address is given or its socket is in the runtime folder.
// GLib would otherwise try to start one.
bool sessionBusKnown()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

class TSessionKeyring : public TKeyring {
public:
    bool Available() const override
    {
        if (!sessionBusKnown())
            return false;
        const TSecretApi* api = secretApi();
        if (!api)
            return false;
        GError* error = nullptr;
        GDBusConnection* bus = api->busGetSync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus) {
            api->clearError(&error);
            return false;
        }
        GVariant* reply = api->connectionCallSync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            api->variantNew("(s)", "org.freedesktop.secrets"), api->variantTypeChecked("(b)"), G_DBUS_CALL_FLAGS_NONE,
            2000, nullptr, &error);
        gboolean owned = FALSE;
        if (reply) {
            api->variantGet(reply, "(b)", &owned);
            api->variantUnref(reply);
        }
        api->clearError(&error);
        api->objectUnref(bus);
        return owned;
    }

    std::optional<QByteArray> Lookup(const QString& item) const override
    {
        const TSecretApi* api = loadedApi();
        GError* error = nullptr;
        const QByteArray key = item.toUtf8();
        gchar* text = api->lookupSync(keySchema(), nullptr, &error, "store", key.constData(), nullptr);
        if (error)
            throw keyringError(api, error);
        if (!text)
            return std::nullopt;
        const QByteArray secret = QByteArray::fromBase64(QByteArray(text));
        api->passwordFree(text);
        return secret;
    }

    void Store(const QString& item, const QString& label, const QByteArray& secret) override
    {
        const TSecretApi* api = loadedApi();
        GError* error = nullptr;
        const QByteArray key = item.toUtf8();
        const QByteArray text = secret.toBase64();
        api->storeSync(keySchema(), SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(), text.constData(), nullptr,
                       &error, "store", key.constData(), nullptr);
        if (error)
            throw keyringError(api, error);
    }
};

} // namespace

std::unique_ptr<TKeyring> SessionKeyring()
{
    return std::make_unique<TSessionKeyring>();
}
