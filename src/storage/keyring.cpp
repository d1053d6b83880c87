// libsecret first: its GLib headers use names that Qt's headers turn into keywords.
#include <libsecret/secret.h>

#include "storage/keyring.h"

#include <QFileInfo>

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

KvError keyringError(GError* error)
{
    const QString detail = error ? QString::fromUtf8(error->message) : QString();
    g_clear_error(&error);
    return KvError(QStringLiteral("Pęk kluczy pulpitu odmówił dostępu do klucza zaszyfrowanych haseł."), detail);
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
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus) {
            g_clear_error(&error);
            return false;
        }
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
            &error);
        gboolean owned = FALSE;
        if (reply) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        g_clear_error(&error);
        g_object_unref(bus);
        return owned;
    }

    std::optional<QByteArray> Lookup(const QString& item) const override
    {
        GError* error = nullptr;
        const QByteArray key = item.toUtf8();
        gchar* text = secret_password_lookup_sync(keySchema(), nullptr, &error, "store", key.constData(), nullptr);
        if (error)
            throw keyringError(error);
        if (!text)
            return std::nullopt;
        const QByteArray secret = QByteArray::fromBase64(QByteArray(text));
        secret_password_free(text);
        return secret;
    }

    void Store(const QString& item, const QString& label, const QByteArray& secret) override
    {
        GError* error = nullptr;
        const QByteArray key = item.toUtf8();
        const QByteArray text = secret.toBase64();
        secret_password_store_sync(keySchema(), SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(), text.constData(),
                                   nullptr, &error, "store", key.constData(), nullptr);
        if (error)
            throw keyringError(error);
    }
};

} // namespace

std::unique_ptr<TKeyring> SessionKeyring()
{
    return std::make_unique<TSessionKeyring>();
}
