"""Conversions between Python values and the C interface's, one per kind, both ways together.

Strings cross as UTF-16 with 'surrogatepass', so every code unit a host string can hold
crosses unchanged, lone surrogates included; None is the absent string, "" the empty one.
Numbers are checked against their C type before they cross, so a value that does not fit
raises OverflowError instead of arriving cut down. A record is copied field by field, through
the accessor pairs the field list in _native.py names, into a handle the caller releases, or
out of a handle into a new Python record; records and lists inside it go through the same
functions.
"""

import ctypes
import dataclasses
import enum
import functools
from contextlib import contextmanager
from ctypes import c_int32, c_size_t, c_uint16, c_uint32, c_uint64, c_void_p

from . import _native, records
from .enums import enum_or_int
from .errors import Error

RECORD_CLASSES = {
    "skill": records.QZCA_PARAM_SKILL_CS, "context": records.QZCA_PARAM_CONTEXT_CS,
    "state": records.QZCA_PARAM_STATE_CS, "resource": records.QZCA_PARAM_RESOURCE_CS,
    "res_group": records.QZCA_PARAM_RES_GROUP_CS, "response": records.QZCA_PARAM_RESPONSE_CS,
    "binder": records.QZ_BINDER_INFO_CS, "profile": records.QZ_DEVICE_PROFILE_CS,
}
_RANGES = {c_int32: (-2**31, 2**31 - 1), c_uint32: (0, 2**32 - 1), c_uint64: (0, 2**64 - 1)}


def ok(code: int, what: str) -> None:
    """A call that cannot fail on what this package hands it; a failure is the library's."""
    if code != 0:
        raise Error(code, what)


# ---- numbers ---------------------------------------------------------------------------------

def number(value, c_type, name: str) -> int:
    """`value` as an int that fits `c_type`; bools and IntEnum members are ints."""
    if not isinstance(value, int):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    low, high = _RANGES[c_type]
    if not low <= value <= high:
        raise OverflowError(f"{name} is {value}, beyond {c_type.__name__} ({low} to {high})")
    return int(value)


def flag(value, name: str) -> int:
    if not isinstance(value, (bool, int)):
        raise TypeError(f"{name} must be a bool, not {type(value).__name__}")
    return 1 if value else 0


# ---- strings ---------------------------------------------------------------------------------

def units(text, name: str = "text"):
    """(pointer, length) of `text` as UTF-16 units; (None, 0) for None."""
    if text is None:
        return None, 0
    if not isinstance(text, str):
        raise TypeError(f"{name} must be a str or None, not {type(text).__name__}")
    encoded = text.encode("utf-16-le", "surrogatepass")
    count = len(encoded) // 2
    # One unit more than the text, so that the empty string too has a pointer of its own.
    buffer = (c_uint16 * (count + 1)).from_buffer_copy(encoded + b"\0\0")
    return buffer, count


def text_of_units(pointer, length: int):
    """The str of `length` units at `pointer`; None for a null pointer."""
    if not pointer:
        return None
    raw = ctypes.string_at(ctypes.cast(pointer, c_void_p), length * 2)
    return raw.decode("utf-16-le", "surrogatepass")


def take_string(handle):
    """The text of a corvane_string the caller owns, which this releases; None for null."""
    if not handle:
        return None
    library = _native.lib()
    try:
        pointer, length = _native.Units(), c_size_t()
        ok(library.corvane_string_utf16(ctypes.byref(pointer), ctypes.byref(length), handle),
           "corvane_string_utf16")
        return text_of_units(pointer, length.value)
    finally:
        library.corvane_string_release(handle)


# ---- handles ---------------------------------------------------------------------------------

@contextmanager
def owned(handle, kind: str):
    """Releases `handle`, a handle of `kind`, when the block ends."""
    try:
        yield handle
    finally:
        if handle:
            getattr(_native.lib(), f"corvane_{kind}_release")(handle)


def create(kind: str):
    handle = c_void_p()
    ok(getattr(_native.lib(), f"corvane_{kind}_create")(ctypes.byref(handle)),
       f"corvane_{kind}_create")
    return handle


def _get_handle(getter, source):
    out = c_void_p()
    ok(getter(ctypes.byref(out), source), getter.__name__)
    return out if out.value else None


# ---- records ---------------------------------------------------------------------------------

def read_record(kind: str, handle):
    """A new Python record with every field of the record `handle`; None for null."""
    if not handle:
        return None
    library = _native.lib()
    values = {}
    for field, field_kind in _native.RECORD_FIELDS[kind]:
        getter = getattr(library, f"corvane_{kind}_get_{field}")
        if field_kind == "string":
            values[field] = take_string(_get_handle(getter, handle))
        elif isinstance(field_kind, str):
            inner = _get_handle(getter, handle)
            with owned(inner, field_kind):
                values[field] = read_any(field_kind, inner)
        else:
            out = field_kind()
            ok(getter(ctypes.byref(out), handle), getter.__name__)
            values[field] = _scalar_out(kind, field, out.value)
    return RECORD_CLASSES[kind](**values)


@functools.lru_cache(maxsize=None)
def _meaning(kind: str, field: str):
    """What an int32 of the C interface means in the Python record, from the record's own
    declaration: bool for a flag, the enumeration of an enumerated field's default, or int."""
    declared = next(f for f in dataclasses.fields(RECORD_CLASSES[kind]) if f.name == field)
    if declared.type is bool:
        return bool
    return type(declared.default) if isinstance(declared.default, enum.IntEnum) else int


def _scalar_out(kind: str, field: str, value: int):
    meaning = _meaning(kind, field)
    if meaning is bool:
        return value != 0
    return value if meaning is int else enum_or_int(meaning, value)


def write_record(kind: str, record):
    """A new handle of `kind` (the caller releases it) holding the fields of `record`;
    None for None."""
    if record is None:
        return None
    cls = RECORD_CLASSES[kind]
    if not isinstance(record, cls):
        raise TypeError(f"expected a {cls.__name__} or None, not {type(record).__name__}")
    library = _native.lib()
    handle = create(kind)
    try:
        for field, field_kind in _native.RECORD_FIELDS[kind]:
            setter = getattr(library, f"corvane_{kind}_set_{field}")
            value = getattr(record, field)
            name = f"{cls.__name__}.{field}"
            if field_kind == "string":
                ok(setter(handle, *units(value, name)), setter.__name__)
            elif isinstance(field_kind, str):
                inner = write_any(field_kind, value)
                with owned(inner, field_kind):
                    ok(setter(handle, inner), setter.__name__)
            elif _meaning(kind, field) is bool:
                ok(setter(handle, flag(value, name)), setter.__name__)
            else:
                ok(setter(handle, number(value, field_kind, name)), setter.__name__)
    except BaseException:
        getattr(library, f"corvane_{kind}_release")(handle)
        raise
    return handle


# ---- lists -----------------------------------------------------------------------------------

def read_list(kind: str, handle):
    """The items of the list `handle` as a Python list (None for an absent entry); None
    for a null handle."""
    if not handle:
        return None
    library = _native.lib()
    item_kind = _native.LISTS[kind]
    count = c_int32()
    ok(getattr(library, f"corvane_{kind}_count")(ctypes.byref(count), handle),
       f"corvane_{kind}_count")
    items = []
    item = getattr(library, f"corvane_{kind}_item")
    for index in range(count.value):
        out = c_void_p()
        ok(item(ctypes.byref(out), handle, index), item.__name__)
        if item_kind == "string":
            items.append(take_string(out if out.value else None))
        else:
            with owned(out if out.value else None, item_kind):
                items.append(read_record(item_kind, out if out.value else None))
    return items


def write_list(kind: str, values, name: str):
    """A new list handle (the caller releases it) holding `values`; None for None."""
    if values is None:
        return None
    if isinstance(values, (str, bytes)) or not hasattr(values, "__iter__"):
        raise TypeError(f"{name} must be a list or None, not {type(values).__name__}")
    library = _native.lib()
    item_kind = _native.LISTS[kind]
    handle = create(kind)
    try:
        add = getattr(library, f"corvane_{kind}_add")
        for index, value in enumerate(values):
            if item_kind == "string":
                ok(add(handle, *units(value, f"{name}[{index}]")), add.__name__)
            else:
                inner = write_record(item_kind, value)
                with owned(inner, item_kind):
                    ok(add(handle, inner), add.__name__)
    except BaseException:
        getattr(library, f"corvane_{kind}_release")(handle)
        raise
    return handle


def read_any(kind: str, handle):
    return read_list(kind, handle) if kind in _native.LISTS else read_record(kind, handle)


def write_any(kind: str, value):
    if kind in _native.LISTS:
        return write_list(kind, value, kind)
    return write_record(kind, value)
