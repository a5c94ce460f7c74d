"""The logger of the engine's messages.

The extension installs the library's message handler when it is imported:
each message of the engine becomes a record of this logger (ERROR for an
internal error, WARNING for a warning, the profile's reports among them),
with the attributes kalven_caption, kalven_alarm and kalven_style. As a
library's logger it has a NullHandler, so nothing shows unless the
application configures logging; it is set up before the extension is
imported, which gives it the reports of the profile read at load.
"""

import logging

logger = logging.getLogger("kalven")
logger.addHandler(logging.NullHandler())
