// The tool's help, manual page and bash completion, all made from one text: the general sections
// below and each command's help in CliCommands() (see document/cmdlinehelp.h for its form).
#include "cli/commands.h"

#include <QMap>
#include <QRegularExpression>

#include "document/cmdlinehelp.h"

namespace {

// Has to equal the first word of the synopsis lines in CliCommands(), because readSynopsis ignores
// a synopsis that starts with anything else.
const char* const kTool = "kalvero2-cli";

// A section of the page: its English manual-page title, the heading --help prints, its text.
struct Section {
    // Read as Latin-1, so it should stay plain ASCII; the heading is read as UTF-8 and may hold
    // Polish letters.
    const char* title;
    // Null for a section without a heading. After the commands that also keeps the section out of
    // --help, while the manual page still shows it.
    const char* heading;
    QString help;
};

// Before the commands.
QList<Section> leadingSections()
{
    // Both headings are null, yet CliUsage prints these texts: it tests the heading only for the
    // sections after the commands.
    return {
        {"SYNOPSIS", nullptr,
         QStringLiteral("kalvero2-cli COMMAND [OPTION...]\n"
                        "kalvero2-cli COMMAND --help\n"
                        "kalvero2-cli --help | --version | --manpage | --completion bash\n")},
        {"DESCRIPTION", nullptr,
         QStringLiteral("  Narzędzie wiersza poleceń programu kalVERO 2: te same biblioteki co program okienkowy,\n"
                        "  bez ekranu. Czyta i zapisuje dokumenty, drukuje je do obrazów i PDF, wysyła pocztą,\n"
                        "  pracuje na bazie danych programu (plik SQLite albo serwer MariaDB/MySQL) i eksportuje\n"
                        "  pliki JPK. Wyniki są wypisywane na standardowe wyjście (JSON w UTF-8), błędy po polsku\n"
                        "  na standardowe wyjście błędów.\n"
                        "\n"
                        "  FILE to dokument jako plik .kv2, czysty XML albo wartość pola bazy danych; rodzaj jest\n"
                        "  rozpoznawany po zawartości.\n")},
    };
}

// After the commands.
QList<Section> trailingSections()
{
    return {
        {"OPTIONS", "Opcje ogólne:",
         QStringLiteral("  --help  pomoc: bez polecenia wszystkie polecenia, po poleceniu jego opcje.\n"
                        "  --version  wersja programu.\n"
                        "  --manpage  ta strona podręcznika w formacie man(7).\n"
                        "  --completion bash  skrypt uzupełniania poleceń, opcji i nazw plików dla powłoki bash.\n")},
        {"ENVIRONMENT", "Zmienne środowiska:",
         QStringLiteral("  KALVERO_DB_PASSWORD  hasło serwera bazy danych (nigdy w wierszu poleceń).\n"
                        "  KALVERO_SMTP_PASSWORD  hasło serwera poczty polecenia mail.\n")},
        {"EXIT STATUS", "Kod wyjścia:",
         QStringLiteral("  0  powodzenie.\n"
                        "  1  błąd (komunikat na standardowym wyjściu błędów).\n"
                        "  2  złe użycie: nieznane polecenie, opcja albo brak argumentu.\n")},
        {"FILES", nullptr,
         QStringLiteral("  /usr/share/kalvero2/lang/  pliki etykiet języków dokumentów (w drzewie budowania obok\n"
                        "      programu).\n"
                        "  ~/kalvero2.sqlite  baza zakładana przez db init bez PATH.\n")},
        {"SEE ALSO", nullptr, QStringLiteral("  kalvero2(1)\n")},
    };
}

// ---- completion ----------------------------------------------------------------------------------

// What a placeholder completes to: a word list, files of some extensions, folders, any file, nothing.
QString kindOf(const QString& placeholder)
{
    // Needs at least one bar and lower-case words or digits: "none|shortage|low" becomes
    // "words:none shortage low", while "0..6" does not match and completes to nothing.
    static const QRegularExpression words(QStringLiteral("^[a-z0-9_-]+(\\|[a-z0-9_-]+)+$"));
    static const QRegularExpression withExt(QStringLiteral("^[A-Z][A-Z0-9_]*\\.([A-Za-z0-9]+)$"));
    if (words.match(placeholder).hasMatch())
        return QStringLiteral("words:") + placeholder.split(QLatin1Char('|')).join(QLatin1Char(' '));
    const QRegularExpressionMatch m = withExt.match(placeholder);
    // "OUT.pdf" gives "ext:pdf" and "FILE.csv" gives "ext:csv". The extension is lowered because
    // the bash function adds the upper-case form itself.
    if (m.hasMatch())
        return QStringLiteral("ext:") + m.captured(1).toLower();
    // The exact names are tested before the general ending FILE further down, which would
    // otherwise turn FILE and CAFILE into "file" and lose their extensions.
    if (placeholder == QLatin1String("FILE") || placeholder == QLatin1String("IN"))
        return QStringLiteral("ext:kv2 xml");
    if (placeholder == QLatin1String("DIR"))
        return QStringLiteral("dir");
    if (placeholder == QLatin1String("CAFILE"))
        return QStringLiteral("ext:pem crt");
    if (placeholder == QLatin1String("DBSPEC") || placeholder == QLatin1String("PATH"))
        return QStringLiteral("ext:sqlite");
    if (placeholder == QLatin1String("OUT") || placeholder.endsWith(QLatin1String("FILE")))
        return QStringLiteral("file");
    // Dates, numbers, codes and other free text have no candidates. The empty kind is still
    // recorded, so the script knows that an argument stands there and does not offer file names
    // for it.
    return QString();
}

// What can follow one command, or one command with its subcommand. Several synopses of the same
// key are merged into one of these.
struct CompletionSpec {
    QStringList options;            // every option, in order of appearance
    // An option that is missing here takes no value; one with an empty kind takes a value that
    // cannot be completed.
    QMap<QString, QString> valued;  // option -> kind of its value
    QStringList positional;         // kinds in order
    bool repeatLast = false;        // the last positional may repeat ("NAME...")
};

void addOption(CompletionSpec& entry, const QString& option)
{
    if (!entry.options.contains(option))
        entry.options << option;
}

// Reads one synopsis into the specs of its command (and subcommands).
void readSynopsis(const QString& command, const QString& synopsis, QMap<QString, CompletionSpec>& specs,
                  QStringList& subcommands)
{
    // Tells subcommands from arguments by case: placeholders are upper case and options start with
    // dashes, so only a lower-case first word such as "list" or "csv|dental|jpk-fa" matches.
    static const QRegularExpression subRe(QStringLiteral("^[a-z][a-z0-9-]*(\\|[a-z][a-z0-9-]*)*$"));
    QStringList tokens = synopsis.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (tokens.size() < 2 || tokens.at(0) != QLatin1String(kTool) || tokens.at(1) != command)
        return;
    tokens = tokens.mid(2);
    QStringList keys{command};
    // With subcommands the spec is filed under "db list" and the like instead of "db";
    // alternatives joined by bars give one key each, all with the same options and arguments.
    if (!tokens.isEmpty() && subRe.match(tokens.first()).hasMatch()) {
        keys.clear();
        for (const QString& sub : tokens.takeFirst().split(QLatin1Char('|'))) {
            if (!subcommands.contains(sub))
                subcommands << sub;
            keys << command + QLatin1Char(' ') + sub;
        }
    }
    CompletionSpec parsed;
    // The option whose value is expected in the next token, empty when none is.
    QString pending;
    for (const QString& token : tokens) {
        // Taken from the raw token, before the brackets go, because a closing bracket is what
        // marks an option without a value.
        const bool closes = token.endsWith(QLatin1Char(']')) || token.endsWith(QLatin1String("]..."));
        QString t = token;
        t.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        const bool repeats = t.endsWith(QLatin1String("..."));
        if (repeats)
            t.chop(3);
        if (t.isEmpty() || t == QLatin1String("|"))
            continue;
        if (t.startsWith(QLatin1String("--"))) {
            const QString option = t.section(QLatin1Char('='), 0, 0);
            addOption(parsed, option);
            // "[--legacy]" closes at once and is a flag. "[--dpi N]" splits into "[--dpi" and
            // "N]", so --dpi stays pending and N becomes its value.
            pending = closes ? QString() : option;
        } else if (!pending.isEmpty()) {
            parsed.valued.insert(pending, kindOf(t));
            pending.clear();
        } else {
            // An argument like NAME=VALUE is judged by the part before the sign. repeatLast is
            // overwritten by each argument, so the last one decides.
            parsed.positional << kindOf(t.section(QLatin1Char('='), 0, 0));
            parsed.repeatLast = repeats;
        }
    }
    // Merges into what earlier synopses gave: options are united, and the longer argument list
    // wins. For "ksef xml" the form with DBSPEC DOCID OUT.xml has three arguments and stays when
    // the form with FILE OUT.xml brings two, while the latter's --email and --legacy are added.
    for (const QString& key : keys) {
        CompletionSpec& entry = specs[key];
        for (const QString& o : parsed.options)
            addOption(entry, o);
        for (auto it = parsed.valued.begin(); it != parsed.valued.end(); ++it)
            entry.valued.insert(it.key(), it.value());
        if (parsed.positional.size() > entry.positional.size()) {
            entry.positional = parsed.positional;
            entry.repeatLast = parsed.repeatLast;
        }
    }
}

// Inside single quotes bash takes everything literally except the quote itself, which is written
// by closing, escaping and reopening: it's becomes 'it'\''s'.
QString shellQuote(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

} // namespace

QString CliUsage()
{
    QString out;
    for (const Section& s : leadingSections())
        out += s.help + QLatin1Char('\n');
    out += QStringLiteral("Polecenia:");
    // CliCommands() is a sorted map, so the commands appear in alphabetical order and not in the
    // order of the table's source.
    for (const auto& [name, cmd] : CliCommands())
        out += QLatin1Char('\n') + cmd.help;
    for (const Section& s : trailingSections())
        if (s.heading)
            out += QLatin1Char('\n') + QString::fromUtf8(s.heading) + QLatin1Char('\n') + s.help;
    return out;
}

QString CliManPageText()
{
    TManPage page;
    page.Name = QLatin1String(kTool);
    page.Summary = QStringLiteral("narzędzie wiersza poleceń programu kalVERO 2");
    page.Source = QStringLiteral("kalVERO 2 2.0");
    // Unlike --help, the page takes in the sections without a heading as well, with their English
    // titles.
    for (const Section& s : leadingSections())
        page.Sections.append({QString::fromLatin1(s.title), s.help});
    // Has no text of its own; the commands follow as entries of their own, marked by the third
    // member.
    page.Sections.append({QStringLiteral("COMMANDS"), QString()});
    for (const auto& [name, cmd] : CliCommands())
        page.Sections.append({name, cmd.help, true});
    for (const Section& s : trailingSections())
        page.Sections.append({QString::fromLatin1(s.title), s.help});
    return ManPageText(page, ManPageDate());
}

// Works in two steps: the synopses of the help texts are read into specs, then a bash script is
// written whose case branches are those specs as data. A new option in a help text therefore
// completes without a change here, provided its synopsis keeps the form that readSynopsis
// understands.
QString CliBashCompletion()
{
    QMap<QString, CompletionSpec> specs;
    QMap<QString, QStringList> subcommands;
    QStringList commands;
    for (const auto& [name, cmd] : CliCommands()) {
        commands << name;
        QStringList subs;
        for (const THelpBlock& b : ParseHelpText(cmd.help))
            if (b.kind == THelpBlock::Synopsis)
                readSynopsis(name, b.term, specs, subs);
        if (!subs.isEmpty())
            subcommands.insert(name, subs);
    }

    QString t;
    t += QStringLiteral("# bash completion for kalvero2-cli: commands, options and file names by extension.\n"
                        "# Generated by \"kalvero2-cli --completion bash\" from the text of \"kalvero2-cli --help\".\n\n");
    // The bash side of kindOf: each prefix written there needs a branch here, and an empty kind
    // matches none and offers nothing. The function sees cur through bash's dynamic scoping.
    // Extensions are split at spaces before IFS is narrowed to a newline, which keeps file names
    // with spaces whole; folders are offered too, so that one can descend into them.
    t += QStringLiteral(
        "_kalvero2_cli_complete()\n"
        "{\n"
        "    local kind=$1 exts ext\n"
        "    case $kind in\n"
        "        words:*) COMPREPLY=($(compgen -W \"${kind#words:}\" -- \"$cur\")) ;;\n"
        "        dir) compopt -o filenames 2>/dev/null\n"
        "            local IFS=$'\\n'; COMPREPLY=($(compgen -d -- \"$cur\")) ;;\n"
        "        file) compopt -o filenames 2>/dev/null\n"
        "            local IFS=$'\\n'; COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
        "        ext:*) compopt -o filenames 2>/dev/null\n"
        "            read -ra exts <<< \"${kind#ext:}\"\n"
        "            local IFS=$'\\n'\n"
        "            COMPREPLY=($(compgen -d -- \"$cur\"))\n"
        "            for ext in \"${exts[@]}\"; do\n"
        "                COMPREPLY+=($(compgen -f -X \"!*.$ext\" -- \"$cur\") $(compgen -f -X \"!*.${ext^^}\" -- \"$cur\"))\n"
        "            done ;;\n"
        "    esac\n"
        "}\n\n");
    // The first word is a command or one of the general options, which are no entries of the
    // command table and are added by hand.
    t += QStringLiteral("_kalvero2_cli()\n{\n"
                        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
                        "    COMPREPLY=()\n"
                        "    if ((COMP_CWORD == 1)); then\n"
                        "        _kalvero2_cli_complete %1\n"
                        "        return\n"
                        "    fi\n"
                        "    local key=${COMP_WORDS[1]} first=2\n")
             .arg(shellQuote(QStringLiteral("words:") + commands.join(QLatin1Char(' ')) +
                             QStringLiteral(" --help --version --manpage --completion")));
    t += QStringLiteral("    case $key in\n"
                        "        --completion) _kalvero2_cli_complete 'words:bash'; return ;;\n");
    // The second word picks the subcommand; after it the key grows to two words, such as "db
    // list", to match the keys of specs, and first=3 starts the argument count behind it.
    for (auto it = subcommands.begin(); it != subcommands.end(); ++it)
        t += QStringLiteral("        %1)\n"
                            "            if ((COMP_CWORD == 2)); then _kalvero2_cli_complete %2; return; fi\n"
                            "            key=\"$key ${COMP_WORDS[2]}\"; first=3 ;;\n")
                 .arg(it.key(), shellQuote(QStringLiteral("words:") + it.value().join(QLatin1Char(' '))));
    t += QStringLiteral("    esac\n"
                        "    local opts= valued= repeat=0 kinds=()\n"
                        "    case $key in\n");
    for (auto it = specs.begin(); it != specs.end(); ++it) {
        const CompletionSpec& s = it.value();
        QStringList kinds;
        for (const QString& k : s.positional)
            kinds << shellQuote(k);
        // Keys are quoted because they may contain a space. All values go in through one arg call,
        // so a percent sign inside one of them is not taken for a placeholder. --help is added
        // here because the synopses do not list it per command.
        t += QStringLiteral("        %1) opts=%2; valued=%3; repeat=%4; kinds=(%5) ;;\n")
                 .arg(shellQuote(it.key()), shellQuote((s.options + QStringList{QStringLiteral("--help")}).join(QLatin1Char(' '))),
                      shellQuote(QStringList(s.valued.keys()).join(QLatin1Char(' '))), s.repeatLast ? QStringLiteral("1") : QStringLiteral("0"),
                      kinds.join(QLatin1Char(' ')));
    }
    t += QStringLiteral("        *) return ;;\n"
                        "    esac\n"
                        "    case \"$key|$prev\" in\n");
    // When the word before the cursor is an option with a value, only that value is completed. The
    // quoted pattern, such as 'pdf|--mode', keeps the bar literal. The return also holds for an
    // empty kind, so a date is not mistaken for the next argument.
    for (auto it = specs.begin(); it != specs.end(); ++it)
        for (auto v = it.value().valued.begin(); v != it.value().valued.end(); ++v)
            t += QStringLiteral("        %1) _kalvero2_cli_complete %2; return ;;\n")
                     .arg(shellQuote(it.key() + QLatin1Char('|') + v.key()), shellQuote(v.value()));
    // Counts the arguments before the cursor to find the kind for this one. After "pdf a.kv2
    // --mode copy" the loop counts a.kv2, skips --mode together with copy, and ends with n=1, the
    // second kind, "ext:pdf". An option written with "=" carries its value, so no further word is
    // skipped. Past the end of the list the last kind is used again if it may repeat; otherwise
    // nothing is offered.
    t += QStringLiteral(
        "    esac\n"
        "    if [[ $cur == -* ]]; then\n"
        "        _kalvero2_cli_complete \"words:$opts\"\n"
        "        return\n"
        "    fi\n"
        "    # Which argument this is: words before it that are neither options nor their values.\n"
        "    local i n=0 w\n"
        "    for ((i = first; i < COMP_CWORD; i++)); do\n"
        "        w=${COMP_WORDS[i]}\n"
        "        if [[ $w == -* ]]; then\n"
        "            [[ $w != *=* && \" $valued \" == *\" $w \"* ]] && ((i++))\n"
        "            continue\n"
        "        fi\n"
        "        ((n++))\n"
        "    done\n"
        "    ((n >= ${#kinds[@]} && repeat)) && n=$((${#kinds[@]} - 1))\n"
        "    ((n < ${#kinds[@]})) && _kalvero2_cli_complete \"${kinds[n]}\"\n"
        "}\n\n"
        "complete -F _kalvero2_cli kalvero2-cli\n");
    return t;
}
