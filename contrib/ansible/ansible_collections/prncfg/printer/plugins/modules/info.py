#!/usr/bin/python
# The prncfg.printer.info module: reads a receipt printer's memory switches
# and named options with prncfg on the managed machine; changes nothing.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: info
short_description: Read the memory switches and options of a thermal receipt printer
version_added: 0.1.0
description:
  - Reads memory switches and named printer options with C(prncfg read) and
    C(prncfg settings get) on the managed machine, the one the printer is
    attached to.
  - Never changes the printer; the task never reports a change. Use it with
    C(register), then M(ansible.builtin.set_fact) or conditions on what the
    printer holds.
options:
  switches:
    description:
      - The switch numbers to read, from 1 to 255, in the order given.
      - Switches 1 to 8 when not given.
    type: list
    elements: int
  settings:
    description:
      - The option names to read, as C(prncfg settings get) takes them, for
        example C(switch5Bit3).
      - All sixteen when not given; an empty list reads no option.
    type: list
    elements: str
  model:
    description:
      - The printer's model - a model id that C(prncfg models) lists on the
        managed machine, or the path of a model file there. Its fields are
        read too and returned as I(fields).
    type: str
extends_documentation_fragment:
  - prncfg.printer.connection
  - ansible.builtin.action_common_attributes
attributes:
  check_mode:
    support: full
    details: Reads the printer as in a normal run, since reading changes nothing.
  diff_mode:
    support: none
  platform:
    platforms: posix
seealso:
  - module: prncfg.printer.switches
author:
  - prncfg developers
"""

EXAMPLES = r"""
- name: Read switches 1 to 8 and all options
  prncfg.printer.info:
    port: tcp:192.168.1.50
  register: printer

- name: Keep switch 5 as a fact
  ansible.builtin.set_fact:
    receipt_switch5: "{{ printer.switches['5'] }}"

- name: Two switches and one option, on a serial printer
  prncfg.printer.info:
    port: serial:/dev/ttyUSB0
    switches: [5, 8]
    settings: [switch5Bit3]
  register: cutter

- name: The fields of the printer's model
  prncfg.printer.info:
    port: tcp:192.168.1.50
    model: counter-80
    settings: []
  register: counter

- name: Stop when the paper is not 80 mm
  ansible.builtin.assert:
    that: counter.fields.paperWidth == "80 mm"

- name: Stop when the cutter option is off
  ansible.builtin.assert:
    that: cutter.settings.switch5Bit3
"""

RETURN = r"""
switches:
  description: The bits of each switch read, bit 8 first, by switch number.
  returned: success
  type: dict
  sample: {"1": "00000000", "5": "00000100", "8": "10000001"}
settings:
  description: Each option read, true when on.
  returned: success
  type: dict
  sample: {"switch5Bit3": true, "switch8Bit1Inverted": false}
fields:
  description:
    - Each field of I(model) with its value as the model names it; a bit
      pattern no choice names is C(unknown (DIGITS)).
  returned: success, when I(model) is given
  type: dict
  sample: {"paperWidth": "80 mm", "autoCut": "on"}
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

from ansible_collections.prncfg.printer.plugins.module_utils.prncfg_cli import (
    connection_module,
    run_prncfg,
)


def run_module():
    module = connection_module(
        switches=dict(type="list", elements="int"),
        settings=dict(type="list", elements="str"),
        model=dict(type="str"),
    )
    numbers = module.params["switches"]
    for number in numbers or []:
        if not 1 <= number <= 255:
            module.fail_json(msg="switches: %d is not a switch number from 1 to 255." % number)
    if numbers == []:
        module.fail_json(
            msg="switches: give at least one switch number, or leave it out for 1 to 8.")

    # The model and the options first: prncfg refuses an unknown model or
    # name before it opens the port, so a mistake fails the task before the
    # printer is asked anything.
    model = module.params["model"]
    if model:
        run_prncfg(module, ["models", "show", model])
    names = module.params["settings"]
    settings = {}
    if names is None or names:
        settings = run_prncfg(module, ["settings", "get"] + list(names or []))["settings"]
    fields = None
    if model:
        # Every field, wherever its switch: fields get reads the model's own.
        doc = run_prncfg(module, ["--model", model, "fields", "get"])
        fields = {f["name"]: f["value"] for f in doc["fields"]}
    read = run_prncfg(module, ["read"] + [str(n) for n in numbers or []])
    result = dict(changed=False, settings=settings,
                  switches={str(s["number"]): s["bits"] for s in read["switches"]})
    if fields is not None:
        result["fields"] = fields
    module.exit_json(**result)


def main():
    run_module()


if __name__ == "__main__":
    main()
