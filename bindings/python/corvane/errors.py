"""corvane.Error: a result that is not an operation's success, with its code, name and text.

The names and texts are the library's own (corvane_result_name, corvane_result_text), so a
Python caller reads what a C or C++ host reads. `check` turns a result into an Error when it
is not the operation's success code: 0 for most operations, 1 for the two decodes.
"""

from typing import Optional

from . import _native


class Error(Exception):
    """A failed operation: `code` as the library returned it, `name`, and `text`."""

    def __init__(self, code: int, operation: Optional[str] = None):
        library = _native.lib()
        self.code = code
        self.name = library.corvane_result_name(code).decode("utf-8")
        self.text = library.corvane_result_text(code).decode("utf-8", "replace")
        self.operation = operation  # the C++ interface's name of the operation, if known
        prefix = f"{operation}: " if operation else ""
        super().__init__(f"{prefix}{self.text} [{self.name}]")


class DecodeError(Error):
    """A decode that did not get through its file: its result was 0, not 1."""

    def __init__(self, code: int, operation: str):
        super().__init__(code, operation)
        self.name = "decode_failed"
        self.text = "the file could not be decoded and written"
        self.args = (f"{operation}: {self.text} [{self.name}]",)


def check(code: int, operation: str, success: int = 0) -> None:
    if code != success:
        if success == 1 and code == 0:
            raise DecodeError(code, operation)
        raise Error(code, operation)
