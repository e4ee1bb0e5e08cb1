# The options every prncfg.printer module shares: how prncfg on the managed
# machine reaches the printer.
from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    DOCUMENTATION = r"""
options:
  port:
    description:
      - The printer connection, as C(prncfg --port) takes it.
      - C(serial:/dev/ttyUSB0?baud=38400) for a serial port,
        C(usblp:/dev/usb/lp0) for a USB printer-class device,
        C(tcp:192.168.1.50) or C(tcp:HOST:PORT) for a network printer
        (port 9100 unless given), C(sim:STATEFILE) for the built-in virtual
        printer.
    type: str
    required: true
  timeout:
    description:
      - Milliseconds prncfg waits for the printer before giving up, from 1 to
        600000.
    type: int
    default: 2000
  executable:
    description:
      - Path of the C(prncfg) program on the managed machine.
      - Found on C(PATH) when not given.
    type: path
requirements:
  - prncfg on the managed machine
"""
