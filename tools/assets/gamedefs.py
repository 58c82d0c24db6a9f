"""The game's fixed numbers and names, read from the game's own header
(Header/gamedefs.h) so that the tool keeps no copy of them; and the actors'
states, the numbers a frame record gives, from Header/enumerations.h.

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
