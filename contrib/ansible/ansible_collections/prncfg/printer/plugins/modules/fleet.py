#!/usr/bin/python
# The prncfg.printer.fleet module: applies one set of wanted switch bits and
# options to many network printers with one prncfg apply --ports run.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: fleet
short_description: Set or audit the memory switches of many receipt printers in one run
version_added: 0.2.0
description:
  - Applies the same wanted switch bits and printer options to every printer
    in I(printers) with one C(prncfg apply --ports) run on the machine the
    task runs on, I(jobs) printers at a time.
  - Meant to run once, on the control machine, for printers with a network
    port. Ansible's own cost is paid once for the whole list instead of once
    per printer, so a chain's thousands of printers wait on the printers, not
    on Ansible.
  - Each printer is read, only its differing bits are sent in one set command,
    and they are read back, as M(prncfg.printer.switches) does for one.
  - Every printer's outcome is in I(printers). A printer that fails or cannot
    be reached does not stop the others; the task fails when more than
    I(max_failed) of them did.
options:
  printers:
    description:
      - The printers, as a mapping of name to port URI (as C(prncfg --port)
        takes it), or as a list of mappings with C(name) and C(port).
      - Build it from a group's C(prncfg_port) host variables, as the
        examples show.
    type: raw
    required: true
  switches:
    description:
      - The wanted bits, by switch number (1 to 255), as
        M(prncfg.printer.switches) takes them, eight characters, bit 8
        first, each C(0), C(1) or C(2) (leave the bit). Quote the bits.
    type: dict
  settings:
    description:
      - The wanted printer options by name, each on or off, as
        M(prncfg.printer.switches) takes them.
    type: dict
  jobs:
    description: How many printers are worked on at once, from 1 to 256.
    type: int
    default: 16
  max_failed:
    description:
      - How many printers may fail or be unreachable before the task fails.
      - The default fails the task for any one.
    type: int
    default: 0
  timeout:
    description:
      - Milliseconds prncfg waits for each printer before giving up, from 1
        to 600000. A printer that is dead or cut off costs about this long,
        and holds up only one of the I(jobs) workers.
    type: int
    default: 2000
  executable:
    description:
      - Path of the C(prncfg) program; found on C(PATH) when not given.
    type: path
extends_documentation_fragment:
  - ansible.builtin.action_common_attributes
attributes:
  check_mode:
    support: full
    details: >-
      prncfg reads every printer and reports which would change
      (C(wouldChange)); no set command is sent. This is the drift audit.
  diff_mode:
    support: none
  platform:
    platforms: posix
notes:
  - One of I(switches) and I(settings) is required; both may be given.
  - Run it in a play on localhost, or with C(run_once), so that the list is
    applied once, not once per host of the play.
  - A printer serves one connection at a time; a printer must not be listed
    twice, nor be reached by another task at the same time.
seealso:
  - module: prncfg.printer.switches
author:
  - prncfg developers
"""

EXAMPLES = r"""
- name: Every printer of the group, in one run from the control machine
  prncfg.printer.fleet:
    printers: "{{ dict(groups['printers'] | zip(groups['printers'] | map('extract', hostvars, 'prncfg_port'))) }}"
    switches:
      "5": "22222122"
    settings:
      switch8Bit1: true
    jobs: 32
    max_failed: 2
  run_once: true
  delegate_to: localhost
  register: rollout

- name: The drift audit, changing nothing
  prncfg.printer.fleet:
    printers:
      - {name: kitchen-a, port: "tcp:192.168.10.50"}
      - {name: kitchen-b, port: "tcp:192.168.20.50"}
    switches:
      "5": "22222122"
  check_mode: true
  register: audit

- name: The printers that differ
  ansible.builtin.debug:
    msg: "{{ audit.printers | selectattr('status', 'equalto', 'wouldChange') | map(attribute='name') | list }}"
"""

RETURN = r"""
printers:
  description:
    - Every printer in the order given, with its C(name), C(port), C(status),
      C(switches) and C(error), as C(prncfg apply --ports --json) reports it.
    - C(status) is C(changed) (changed and read back), C(unchanged) (already
      as wanted), C(wouldChange) (check mode), C(unreachable) (the port did
      not open or the printer answered nothing, so nothing changed) or
      C(failed).
    - C(switches) lists each touched switch with C(number), C(before),
      C(after), C(changed) and the C(bits) that differ; empty for a printer
      that failed or was unreachable.
    - C(error) is null, or C(kind), C(message), C(code) (the library's
      result code, or null), C(mayHaveChanged) (a set command was or may
      have been sent) and C(mayBeInUserSettingMode).
  returned: always, once prncfg has run
  type: list
  elements: dict
  sample:
    - name: kitchen-a
      port: tcp:192.168.10.50
      status: changed
      switches: [{number: 5, before: "00000000", after: "00000100", changed: true, bits: [3]}]
      error: null
summary:
  description: How many printers ended in each status.
  returned: always, once prncfg has run
  type: dict
  sample: {changed: 12, unchanged: 230, wouldChange: 0, failed: 1, unreachable: 7}
failed_printers:
  description: The names of the printers that failed or were unreachable.
  returned: always, once prncfg has run
  type: list
  elements: str
  sample: [kitchen-b]
rc:
  description:
    - prncfg's exit status; 1 when a printer failed or was unreachable, 2 for
      an argument prncfg refused.
    - Left out on success, where Ansible would take a status of 1 (printers
      within I(max_failed)) for the task's failure.
  returned: failure
  type: int
  sample: 0
"""

import json
import os

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.six import string_types
from ansible_collections.prncfg.printer.plugins.module_utils.prncfg_cli import (
    check_timeout,
    prncfg_executable,
)
from ansible_collections.prncfg.printer.plugins.module_utils.prncfg_profile import (
    profile_argument_spec,
    write_profile,
)

MAX_JOBS = 256


def listed_printers(module):
    """(name, port) pairs of the printers option, or a module failure."""
    given = module.params["printers"]
    if isinstance(given, dict):
        pairs = list(given.items())
    elif isinstance(given, list):
        pairs = []
        for index, entry in enumerate(given, 1):
            if not isinstance(entry, dict) or "port" not in entry:
                module.fail_json(msg="printers[%d] must be a mapping with name and port, not %r."
                                 % (index, entry))
            pairs.append((entry.get("name", entry["port"]), entry["port"]))
    else:
        module.fail_json(msg="printers must map names to ports or list {name, port} mappings.")
    if not pairs:
        module.fail_json(msg="printers lists no printer.")
    for name, port in pairs:
        for what, text in (("name", name), ("port", port)):
            if not isinstance(text, string_types) or not text.strip():
                module.fail_json(msg="printers: the %s of %r must be a non-empty string, not %r."
                                 % (what, name, text))
            if any(ord(c) < 0x20 for c in text):
                module.fail_json(msg="printers: the %s %r holds a control character."
                                 % (what, text))
    return pairs


def run_module():
    argument_spec = dict(
        printers=dict(type="raw", required=True),
        jobs=dict(type="int", default=16),
        max_failed=dict(type="int", default=0),
        timeout=dict(type="int", default=2000),
        executable=dict(type="path"),
    )
    argument_spec.update(profile_argument_spec())
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    check_timeout(module)
    if not 1 <= module.params["jobs"] <= MAX_JOBS:
        module.fail_json(msg="jobs must be from 1 to %d, not %d." % (MAX_JOBS, module.params["jobs"]))
    if module.params["max_failed"] < 0:
        module.fail_json(msg="max_failed must be 0 or more, not %d." % module.params["max_failed"])
    pairs = listed_printers(module)
    profile, task_words = write_profile(module)

    ports = os.path.join(module.tmpdir, "printers.txt")
    with open(ports, "w") as out:
        for name, port in pairs:
            out.write("%s\t%s\n" % (name.strip(), port.strip()))

    command = [prncfg_executable(module), "--json", "--timeout", str(module.params["timeout"]),
               "apply", profile, "--ports", ports, "--jobs", str(module.params["jobs"])]
    if module.check_mode:
        command.append("--check")
    rc, out, err = module.run_command(command)
    try:
        doc = json.loads(out)
    except ValueError:
        module.fail_json(msg="prncfg printed no JSON document (exit status %d): %s"
                         % (rc, (err or out).strip()), rc=rc, cmd=command, stderr=err)
    if not isinstance(doc, dict) or "printers" not in doc:
        # Refused before any printer was reached: the arguments or a file.
        error = doc.get("error", {}) if isinstance(doc, dict) else {}
        text = error.get("message", "prncfg failed (exit status %d)." % rc)
        text = text.replace("The printer list %s" % ports, "printers")
        module.fail_json(msg=task_words(text), rc=rc, error_kind=error.get("kind"),
                         cmd=command, stderr=err)

    printers = doc["printers"]
    summary = doc["summary"]
    failed = [p["name"] for p in printers if p["status"] in ("failed", "unreachable")]
    # A failure after the set command was sent may have changed its printer,
    # as Ansible reports partial changes.
    changed = any(p["status"] in ("changed", "wouldChange") or
                  (p["error"] or {}).get("mayHaveChanged", False) for p in printers)
    result = dict(changed=changed, printers=printers, summary=summary, failed_printers=failed)
    if len(failed) > module.params["max_failed"]:
        module.fail_json(
            msg="%d of %d printers failed or were unreachable, more than max_failed (%d): %s."
                % (len(failed), len(printers), module.params["max_failed"], ", ".join(failed)),
            rc=rc, **result)
    module.exit_json(**result)


def main():
    run_module()


if __name__ == "__main__":
    main()
