#include "storage/serveranswer.h"

#include <cstring>

#include <dlfcn.h>
#include <link.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

namespace {

using WarningCountFn = unsigned int (*)(void*);

// The server driver loads its client library privately, so the function is looked up in the
// library already loaded into the process (never loading one here): MariaDB's or MySQL's.
int findWarningCount(dl_phdr_info* info, size_t, void* out)
{
    const char* name = info->dlpi_name;
    if (!name || (!std::strstr(name, "libmariadb") && !std::strstr(name, "libmysqlclient")))
        return 0;
    void* lib = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    if (!lib)
        return 0;
    if (void* fn = dlsym(lib, "mysql_warning_count")) {
        *static_cast<WarningCountFn*>(out) = reinterpret_cast<WarningCountFn>(fn);
        return 1; // the library stays loaded by the driver; this reference is kept with the pointer
    }
    dlclose(lib);
    return 0;
}

WarningCountFn warningCount()
{
    static const WarningCountFn fn = [] {
        WarningCountFn found = nullptr;
        dl_iterate_phdr(&findWarningCount, &found);
        return found;
    }();
    return fn;
}

} // namespace

std::optional<unsigned> ServerWarningCount(const QSqlDatabase& db)
{
    if (db.driverName() != QLatin1String("QMYSQL") || !db.driver())
        return std::nullopt;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "st_mysql*") != 0 && qstrcmp(handle.typeName(), "MYSQL*") != 0))
        return std::nullopt;
    void* mysql = *static_cast<void* const*>(handle.constData());
    const WarningCountFn fn = warningCount();
    if (!mysql || !fn)
        return std::nullopt;
    return fn(mysql);
}
