#include "filenotes.h"
#include "notetext.h"

#include <algorithm>
#include <vector>

namespace notes {

std::optional<FileNote> cutAtABlank(const std::string& name, const std::string& text, size_t at) {
    const size_t end = at + name.size();
    if (at < text.size() && text.compare(at, name.size(), name) == 0 && end < text.size() &&
        (text[end] == ' ' || text[end] == '\t')) {
        size_t next = end;
        std::string joined;
        for (int k = 0; k < 3 && joined.empty(); ++k) {
            while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) {
                ++next;
            }
            if (next >= text.size() || blank(text[next])) {
                break; // the line ends
            }
            next = tokenEnd(text, next);
            if (isPlainFile(text.substr(at, next - at))) {
                joined = text.substr(at, next - at);
            }
        }
        const size_t second = text.find_first_not_of(" \t", end);
        const std::string after =
            second == std::string::npos ? "" : text.substr(second, tokenEnd(text, second) - second);
        const size_t slash = name.rfind('/');
        const bool bare =
            name.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos;
        if (!joined.empty()) {
            return FileNote{at, "names cannot contain blanks: the file " + shown(joined) +
                                    " is read as " + shown(name)};
        } else if (bare && after.find('.') != std::string::npos && !allDigits(after)) {
            return FileNote{at, "names cannot contain blanks: the name ends at the blank after " +
                                    shown(name)};
        }
    }
    return std::nullopt;
}

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// The optimal string alignment distance between `a` and `b` (an edit is a
// byte inserted, removed, changed, or two neighbours swapped), when it is at
// most `most`; most + 1 otherwise. Costs a band of the table only.
size_t editsWithin(const std::string& a, const std::string& b, size_t most) {
    const size_t far = most + 1;
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > most) {
        return far;
    }
    std::vector<size_t> before(b.size() + 1), prev(b.size() + 1), row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        prev[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        size_t best = row[0];
        for (size_t j = 1; j <= b.size(); ++j) {
            if (j + most < i || j > i + most) {
                row[j] = far;
                continue;
            }
            row[j] = std::min({prev[j] + 1, row[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                row[j] = std::min(row[j], before[j - 2] + 1);
            }
            row[j] = std::min(row[j], far);
            best = std::min(best, row[j]);
        }
        if (best > most) {
            return far;
        }
        before.swap(prev);
        prev.swap(row);
    }
    return std::min(prev[b.size()], far);
}

// True when `a` and `b` differ only in digits: `saucer_2.png` beside
// `saucer_1.png` is another frame, not a typo.
bool otherNumbers(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a == b) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const bool digits = a[i] >= '0' && a[i] <= '9' && b[i] >= '0' && b[i] <= '9';
        if (a[i] != b[i] && !digits) {
            return false;
        }
    }
    return true;
}

// How a part of a name that does not exist may still be found in its folder.
enum class eMatch { Case, Typo };

// The path that `name` (relative, with `/` between folders) names when each
// part that does not exist as written is matched against its folder's
// entries: with ASCII letters in any case, and with eMatch::Typo also within
// an edit or two (a byte wrong, missing, extra, or two swapped; one for a
// name of four to seven bytes before its extension, two for a longer one);
// empty when some part matches nothing. Of several
// matches the closest wins, then the first in byte order. A folder is
// searched only so far, and only a name of sensible length.
std::string matchClosely(const std::string& name, eMatch match) {
    constexpr size_t kMostParts = 64;
    constexpr size_t kMostEntries = 100000; // a folder is searched this far
    constexpr size_t kLongestPart = 255;
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos ||
        static_cast<size_t>(std::count(name.begin(), name.end(), '/')) >= kMostParts) {
        return "";
    }
    std::string path;
    size_t from = 0;
    for (;;) {
        const size_t slash = name.find('/', from);
        const std::string part =
            name.substr(from, slash == std::string::npos ? slash : slash - from);
        const std::string prefix = from == 0 ? "" : path + "/";
        if (part.empty() || part == "." || part == ".." || pathExists(prefix + part)) {
            path = prefix + part;
        } else if (part.size() > kLongestPart) {
            return "";
        } else {
            // A slip of a finger: one edit in a short name, two in a long
            // one, none in a name of a few letters (`b.png` is no `bg.png`).
            const size_t stem = std::min(part.size(), part.rfind('.'));
            const size_t most = match != eMatch::Typo ? 0 : stem >= 8 ? 2 : stem >= 4 ? 1 : 0;
            std::string best;
            size_t bestEdits = most + 1;
            const bool listed =
                forEachEntry(from == 0 ? "." : path, kMostEntries, [&](const std::string& entry) {
                    const size_t edits = sameIgnoringCase(entry, part) ? 0
                                         : otherNumbers(entry, part)
                                             ? most + 1
                                             : editsWithin(entry, part, most);
                    if (edits < bestEdits ||
                        (edits == bestEdits && edits <= most && entry < best)) {
                        best = entry;
                        bestEdits = edits;
                    }
                    return true;
                });
            if (!listed || best.empty()) {
                return "";
            }
            path = prefix + best;
        }
        if (slash == std::string::npos) {
            return path;
        }
        from = slash + 1;
    }
}

// What is missing of `name`: "no such file: `data/img/x.png`", or the first
// folder on its way that is not there, "no such folder: `data/imgs`, on the
// way to `data/imgs/x.png`".
std::string missingPart(const std::string& name) {
    for (size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
        const std::string folder = name.substr(0, slash);
        if (!folder.empty() && pathKind(folder) != ePathKind::Folder) {
            return "no such folder: " + shown(folder) + ", on the way to " + shown(name);
        }
    }
    return "no such file: " + shown(name);
}

// A plain file the maker may have meant by `name`, which names none: the
// same with other case or a typo, with `data/` put before it or its doubled
// `data/` taken away. Empty when there is none.
std::string meant(const std::string& name) {
    const std::string data = "data/";
    std::vector<std::string> tries = {name};
    if (name.compare(0, data.size(), data) != 0) {
        tries.push_back(data + name); // names start at the stage folder
    }
    if (name.compare(0, 2 * data.size(), data + data) == 0) {
        tries.push_back(name.substr(data.size())); // `data/` twice
    }
    for (const eMatch match : {eMatch::Case, eMatch::Typo}) {
        for (const std::string& t : tries) {
            const std::string found = isPlainFile(t) ? t : matchClosely(t, match);
            if (!found.empty() && found != name && isPlainFile(found)) {
                return found;
            }
        }
    }
    return "";
}

} // namespace

} // namespace notes

using namespace notes;

std::vector<FileNote> nameNotes(const std::string& name, const std::string& text, size_t at) {
    std::vector<FileNote> notes;
    if (at == 0 && startsWithMark(text)) {
        notes.push_back({0, kMarkNote});
    }
    if (!name.empty() && name[0] == '#') {
        notes.push_back({at, kCommentNote});
    }
    const bool said = !notes.empty(); // the name is not what the maker wrote
    const std::optional<FileNote> cut = cutAtABlank(name, text, at);
    if (name.find('\\') != std::string::npos) {
        std::string slashed = name;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        const std::string found = isPlainFile(slashed) ? slashed : meant(slashed);
        notes.push_back({at, "use `/` between folders" +
                                 (isPlainFile(found) ? "; did you mean " + shown(found) + "?"
                                                     : std::string())});
    } else {
        switch (pathKind(name)) {
        case ePathKind::Missing:
            if (const std::string found = meant(name); !found.empty()) {
                notes.push_back({at, "did you mean " + shown(found) + "?"});
            } else if (!said && !cut) {
                notes.push_back({at, missingPart(name)});
            }
            break;
        case ePathKind::Folder:
            notes.push_back({at, shown(name) + " is a folder, not a file"});
            break;
        case ePathKind::Other:
            notes.push_back({at, shown(name) + " is not a plain file (a FIFO, a device or a "
                                               "socket): the game reads plain files only"});
            break;
        case ePathKind::File:
            break; // its content is the matter (imageNotes)
        }
    }
    if (cut) {
        notes.push_back(*cut);
    }
    return notes;
}
