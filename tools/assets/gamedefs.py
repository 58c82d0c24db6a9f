"""The game's fixed numbers and names, read from the game's own header
(Header/gamedefs.h) so that the tool keeps no copy of them; the actors'
states, the numbers a frame record gives, from Header/enumerations.h; and
the data files' layouts, the values each gives in the order the game reads
them, from Header/datalayout.h.

The header keeps every definition on one line,

    constexpr <type> <name> = <value>;

and we read only those lines. A name the tool needs and the header lacks,
or a value of the wrong kind, stops the tool with a message saying which.
"""

import os
import re

HEADER = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                       "Header", "gamedefs.h"))
ENUMERATIONS = os.path.join(os.path.dirname(HEADER), "enumerations.h")

_DEFINITION = re.compile(r"^\s*constexpr\s+(?P<type>[^=;]+?)\s+(?P<name>\w+)\s*=\s*(?P<value>[^;]*?)\s*;",
                         re.MULTILINE)
_INTEGER = re.compile(r"-?\d+")
_STRING = re.compile(r'"([^"\\]*)"')


class GameDefs:
    """The definitions of one header's text; `where` names it in messages."""

    def __init__(self, text, where):
        self.where = where
        self.values = {m.group("name"): m.group("value") for m in _DEFINITION.finditer(text)}

    def _value(self, name, pattern, kind):
        if name not in self.values:
            raise SystemExit("%s: no line `constexpr ... %s = ...;`: the asset tool takes %s from it"
                             % (self.where, name, name))
        match = pattern.fullmatch(self.values[name])
        if match is None:
            raise SystemExit("%s: %s is `%s`, not %s as the asset tool needs"
                             % (self.where, name, self.values[name], kind))
        return match

    def integer(self, name):
        """The value of `name`, a plain decimal integer."""
        return int(self._value(name, _INTEGER, "a plain integer").group(0))

    def string(self, name):
        """The value of `name`, a string literal without escapes."""
        return self._value(name, _STRING, "a plain string literal").group(1)


def _read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError as e:
        raise SystemExit("cannot read the game's definitions: %s" % e)


def load(path=HEADER):
    return GameDefs(_read(path), path)


_ACTOR_STATES = re.compile(r"\benum\s+eActorState\b[^{;]*\{(?P<body>[^}]*)\}")
_ENUMERATOR = re.compile(r"^\s*(?P<name>\w+)\s*=\s*(?P<value>-?\d+)\s*,?", re.MULTILINE)


class ActorStates:
    """The values of the game's `enum eActorState { Name = N, ... };` in one
    header's text (each with its value written out, as the game's header
    keeps them); `where` names it in messages."""

    def __init__(self, text, where):
        self.where = where
        found = _ACTOR_STATES.search(text)
        self.values = {} if found is None else {
            m.group("name"): int(m.group("value")) for m in _ENUMERATOR.finditer(found.group("body"))}

    def value(self, name):
        """The number a frame record gives for the state `name`."""
        if name not in self.values:
            raise SystemExit("%s: no `%s = <number>` in `enum eActorState`: the asset tool takes "
                             "the frames' states from it" % (self.where, name))
        return self.values[name]


def actor_states(path=ENUMERATIONS):
    return ActorStates(_read(path), path)


LAYOUTS = os.path.join(os.path.dirname(HEADER), "datalayout.h")

# Header/datalayout.h keeps each field on a line of its own,
#
#     {"key", eValueKind::Kind, "shown"},
#
# in tables `constexpr DataField kName[] = { ... };` (a count alone:
# `constexpr DataField kName = {...};`), and each layout's first three
# members are the names of its tables: `constexpr DataLayout kName{head,
# count, record, ...}`, `{}` for no head. Anything else in a table stops the
# tool: it must read every field the game reads. The game's test
# DataLayout.TheAssetToolReadsTheLayoutsTheReadersRead holds what it reads
# to what the compiler reads (describe()).

# What Header/datalayout.h says of a value: how it is written.
KINDS = ("Word", "Number", "Milliseconds", "FileName")
NUMBER_KINDS = ("Number", "Milliseconds")

_COMMENT = re.compile(r"//[^\n]*")
_TABLE = re.compile(r"\bconstexpr\s+DataField\s+(?P<name>\w+)\s*\[\]\s*=\s*\{(?P<body>.*?)\}\s*;", re.S)
_SINGLE = re.compile(r"\bconstexpr\s+DataField\s+(?P<name>\w+)\s*=\s*(?P<body>\{[^{}]*\})\s*;")
_FIELD = re.compile(r'\{\s*"(?P<key>\w+)"\s*,\s*eValueKind::(?P<kind>\w+)\s*,\s*"(?P<shown>[^"\\]*)"\s*\}')
_LAYOUT = re.compile(r"\bconstexpr\s+DataLayout\s+(?P<name>\w+)\s*\{\s*(?P<head>\{\}|\w+)\s*,"
                     r"\s*(?P<count>\w+)\s*,\s*(?P<record>\w+)\s*,")


class Field:
    """One value of a data file: `key` as the readers name it, its kind
    (one of KINDS), and the name the checker's notes show."""

    def __init__(self, key, kind, shown):
        self.key, self.kind, self.shown = key, kind, shown

    def token(self, value, where):
        """`value` as the file gives it, or a stop when it is not of the
        field's kind."""
        if self.kind in NUMBER_KINDS:
            if isinstance(value, bool) or not isinstance(value, int):
                raise SystemExit("%s: %s is a %s, not %r" % (where, self.key, self.kind, value))
            return "%d" % value
        if not isinstance(value, str) or not value or any(c.isspace() for c in value):
            raise SystemExit("%s: %s is a %s, one token without blanks, not %r"
                             % (where, self.key, self.kind, value))
        return value


class Layout:
    """A data file as the game reads it: the head's fields, the count, and
    each record's fields, from one `constexpr DataLayout` of the header."""

    def __init__(self, name, head, count, record, where):
        self.name, self.head, self.count, self.record, self.where = name, head, count, record, where

    def tokens(self, fields, values):
        """The tokens of `fields` (the head, [the count] or the record), in
        the table's order, from `values` (key: value). A key the table lacks,
        or one of its fields not given, stops the tool: it must write what
        the game reads."""
        where = "%s: %s" % (self.where, self.name)
        keys = [f.key for f in fields]
        unknown = [k for k in values if k not in keys]
        missing = [k for k in keys if k not in values]
        if unknown or missing:
            raise SystemExit("%s reads %s; the asset tool gives %s%s%s"
                             % (where, " ".join(keys) or "nothing", " ".join(values) or "nothing",
                                "; unknown: " + " ".join(unknown) if unknown else "",
                                "; missing: " + " ".join(missing) if missing else ""))
        return [f.token(values[f.key], where) for f in fields]

    def line(self, fields, **values):
        """tokens(), one blank between them."""
        return " ".join(self.tokens(fields, values))

    def count_line(self, count):
        """The count alone."""
        return self.line([self.count], **{self.count.key: count})


class DataLayouts:
    """The layouts of one header's text (Header/datalayout.h); `where`
    names it in messages."""

    def __init__(self, text, where):
        self.where = where
        text = _COMMENT.sub("", text)
        self.tables = {}
        for m in _TABLE.finditer(text):
            self.tables[m.group("name")] = self._fields(m.group("name"), m.group("body"))
        for m in _SINGLE.finditer(text):
            self.tables[m.group("name")] = self._fields(m.group("name"), m.group("body"))
        self.layouts = {m.group("name"): m for m in _LAYOUT.finditer(text)}

    def _fields(self, name, body):
        fields = [Field(m.group("key"), m.group("kind"), m.group("shown"))
                  for m in _FIELD.finditer(body)]
        rest = _FIELD.sub("", body).replace(",", "").strip()
        if rest:
            raise SystemExit("%s: %s has a field the asset tool cannot read: `%s` (write each "
                             'as {"key", eValueKind::Kind, "shown"})' % (self.where, name, rest))
        for f in fields:
            if f.kind not in KINDS:
                raise SystemExit("%s: %s: %s is of no kind the asset tool knows: %s (it knows %s)"
                                 % (self.where, name, f.key, f.kind, ", ".join(KINDS)))
        return fields

    def _table(self, layout, name):
        if name == "{}":
            return []
        if name not in self.tables:
            raise SystemExit("%s: %s names %s, which is no table of DataField the asset tool "
                             "found" % (self.where, layout, name))
        return self.tables[name]

    def layout(self, name):
        """The layout `name` (kStageLayout, kPlayerLayout, kEnemyLayout)."""
        if name not in self.layouts:
            raise SystemExit("%s: no `constexpr DataLayout %s{head, count, record, ...}`: the asset "
                             "tool writes the data files by it" % (self.where, name))
        m = self.layouts[name]
        count = self._table(name, m.group("count"))
        if len(count) != 1:
            raise SystemExit("%s: %s's count, %s, is not one field" % (self.where, name, m.group("count")))
        return Layout(name, self._table(name, m.group("head")), count[0],
                      self._table(name, m.group("record")), self.where)

    def describe(self, names=("kStageLayout", "kPlayerLayout", "kEnemyLayout")):
        """The layouts `names`, a field a line (`<layout> <part> <key> <kind> <shown>`), as
        the game's test of the tool writes the game's own tables."""
        lines = []
        for name in names:
            layout = self.layout(name)
            parts = [("head", f) for f in layout.head] + [("count", layout.count)] + \
                    [("record", f) for f in layout.record]
            lines += ["%s %s %s %s %s" % (name, part, f.key, f.kind, f.shown) for part, f in parts]
        return "".join(line + "\n" for line in lines)


def data_layouts(path=LAYOUTS):
    return DataLayouts(_read(path), path)
