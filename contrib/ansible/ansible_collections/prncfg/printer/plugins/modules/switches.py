#!/usr/bin/python
# The prncfg.printer.switches module: makes a receipt printer hold the wanted
# memory switch bits and options by running prncfg apply on the managed machine.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: switches
short_description: Set the memory switches and options of a thermal receipt printer
version_added: 0.1.0
description:
  - Makes a thermal receipt printer hold the wanted bits of some memory
    switches and the wanted values of some named printer options, by running
    C(prncfg apply) on the managed machine, the one the printer is attached to.
  - prncfg reads the switches the task touches and compares them with what is
    wanted. When every bit is already as wanted it sends nothing more and the
    task reports no change. Otherwise it writes only the switches that differ,
    in one set command that leaves every other bit as it is, and reads them
    back; a printer that does not then hold the wanted bits fails the task.
  - All arguments are checked before prncfg opens the port, so a mistake
    never reaches the printer.
options:
  switches:
    description:
      - The wanted bits, by switch number (1 to 255).
      - Each value is eight characters, bit 8 first and bit 1 last, each
        C(0), C(1) or C(2), as C(prncfg write) takes them; C(2) leaves that
        bit as the printer has it.
      - Quote the bits. YAML reads C(00000100) unquoted as a number, and a
        number is refused.
    type: dict
  settings:
    description:
      - The wanted printer options, by the option names of C(prncfg settings
        get) (for example C(switch5Bit3) or C(switch8Bit1Inverted)), each
        on or off (C(true)/C(false), C(on)/C(off), C(yes)/C(no)).
      - Each option is one switch bit; an option may agree with what
        I(switches) or another option ask of its bit, never contradict it.
    type: dict
  model:
    description:
      - The printer's model, for I(fields) - a model id that C(prncfg models)
        lists on the managed machine (for example C(virtual), or a model file
        of the user's in C(~/.config/prncfg/models)), or the path of a model
        file there.
    type: str
  fields:
    description:
      - The wanted fields of I(model), by the names its model file gives
        them, each with one of its values exactly as the model spells it
        (C(paperWidth) C("58 mm")); a flag is on or off (C(true)/C(false)
        too).
      - Each field is its bits; a field may agree with what I(switches),
        I(settings) or another field ask of a bit, never contradict it. A
        read-only field is refused.
    type: dict
  backup:
    description:
      - A file on the managed machine to which the touched switches are saved,
        as they were, before a change, in prncfg's backup format.
      - Written only when something changes, never in check mode.
        C(prncfg apply FILE) or C(prncfg restore FILE) brings them back.
      - An existing file is never replaced; the backup then goes to the same
        name with the UTC time before its extension
        (C(switches.2026-12-25T10-00-00Z.json)); I(backup_file) returns the
        name used.
    type: path
extends_documentation_fragment:
  - prncfg.printer.connection
  - ansible.builtin.action_common_attributes
attributes:
  check_mode:
    support: full
    details: prncfg reads the switches and reports what would change; no set command is sent.
  diff_mode:
    support: full
    details: Shows every touched switch before and after, one line per switch.
  platform:
    platforms: posix
notes:
  - One of I(switches), I(settings) and I(fields) is required; any of them
    may be given together.
  - I(fields) needs I(model).
  - A printer serves one connection at a time, so two tasks must not reach
    the same printer at once.
seealso:
  - module: prncfg.printer.info
author:
  - prncfg developers
"""

EXAMPLES = r"""
- name: Cut after each receipt, keep the other bits of switch 5
  prncfg.printer.switches:
    port: tcp:192.168.1.50
    switches:
      "5": "22222122"

- name: Whole switches and named options on a serial printer, with a backup
  prncfg.printer.switches:
    port: serial:/dev/ttyUSB0?baud=38400
    switches:
      "1": "10000001"
      "8": "22222220"
    settings:
      switch5Bit3: true
      switch8Bit6Inverted: false
    backup: /var/backups/printer-switches.json
  register: printer

- name: A field of the printer's model, by the names of its model file
  prncfg.printer.switches:
    port: tcp:192.168.1.50
    model: counter-80
    fields:
      paperWidth: "58 mm"
      autoCut: true

- name: Say what changed
  ansible.builtin.debug:
    msg: "switch 5 went from {{ printer.before['5'] }} to {{ printer.after['5'] }}"
  when: printer is changed and '5' in printer.after
"""

RETURN = r"""
before:
  description: The bits of every switch the task touches as the printer held them, bit 8 first.
  returned: success
  type: dict
  sample: {"1": "00000000", "5": "00000000", "8": "10000001"}
after:
  description:
    - The bits of every switch the task touches afterwards, as read back from
      the printer.
    - In check mode, the bits the switches would have.
  returned: success
  type: dict
  sample: {"1": "10000001", "5": "00000100", "8": "10000000"}
changed_switches:
  description: The numbers of the switches that changed (in check mode, that would change).
  returned: success
  type: list
  elements: int
  sample: [1, 5, 8]
fields:
  description:
    - Each field of I(fields) with its value before and after (in check
      mode, as it would be), and whether it changed.
  returned: success, when I(fields) is given
  type: dict
  sample: {"paperWidth": {"before": "80 mm", "after": "58 mm", "changed": true}}
backup_file:
  description: The backup file written before the change (I(backup), or its timestamped name when that file existed).
  returned: when I(backup) is given and something changed
  type: str
  sample: /var/backups/printer-switches.json
rc:
  description:
    - prncfg's exit status; 1 for a printer or port failure, 2 for an argument
      prncfg refused.
  returned: failure
  type: int
  sample: 1
result_code:
  description:
    - The library's result code of a printer failure, for example -64 for a
      printer that did not answer.
  returned: failure, when the library reported the failure
  type: int
  sample: -64
"""

import os
import time

from ansible_collections.prncfg.printer.plugins.module_utils.prncfg_cli import (
    connection_module,
    run_prncfg,
)
from ansible_collections.prncfg.printer.plugins.module_utils.prncfg_profile import (
    profile_argument_spec,
    write_profile,
)


def backup_name(path):
    """path when nothing is there yet; otherwise the same name with the UTC
    time before its extension, so that no earlier backup is replaced."""
    if not os.path.lexists(path):
        return path
    stem, extension = os.path.splitext(path)
    stamp = time.strftime("%Y-%m-%dT%H-%M-%SZ", time.gmtime())
    candidate = "%s.%s%s" % (stem, stamp, extension)
    count = 1
    while os.path.lexists(candidate):
        count += 1
        candidate = "%s.%s-%d%s" % (stem, stamp, count, extension)
    return candidate


def diff_text(bits):
    return "".join("switch %s: %s\n" % (number, value) for number, value in bits.items())


def run_module():
    module = connection_module(backup=dict(type="path"), **profile_argument_spec(fields=True))
    path, task_words = write_profile(module)

    # The model on prncfg's command line, so that a model file is found from
    # where the task names it, not from the temporary profile's folder.
    args = ["--model", module.params["model"]] if module.params["model"] else []
    args += ["apply", path]
    if module.check_mode:
        args.append("--check")
    elif module.params["backup"]:
        args += ["--backup", backup_name(module.params["backup"])]
    doc = run_prncfg(module, args, task_words)

    before = {str(s["number"]): s["before"] for s in doc["switches"]}
    after = {str(s["number"]): s["after"] for s in doc["switches"]}
    result = dict(
        changed=doc["changed"],
        before=before,
        after=after,
        changed_switches=[s["number"] for s in doc["switches"] if s["changed"]],
    )
    if doc.get("fields"):
        result["fields"] = {f["name"]: dict(before=f["before"], after=f["after"],
                                            changed=f["changed"]) for f in doc["fields"]}
    if doc.get("backup"):
        result["backup_file"] = doc["backup"]
    if module._diff:
        result["diff"] = dict(before=diff_text(before), after=diff_text(after),
                              before_header=module.params["port"],
                              after_header=module.params["port"])
    module.exit_json(**result)


def main():
    run_module()


if __name__ == "__main__":
    main()
