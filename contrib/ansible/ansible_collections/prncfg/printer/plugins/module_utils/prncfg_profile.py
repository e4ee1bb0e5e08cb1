# The profile that prncfg apply takes, made from a task's switches and
# settings (and, for switches, a model's fields), for the modules that apply one (switches, fleet): every argument
# checked before prncfg runs, and prncfg's messages about the profile told in
# the task's own words.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import re

from ansible.module_utils.parsing.convert_bool import boolean
from ansible_collections.prncfg.printer.plugins.module_utils.prncfg_cli import option_names

BITS = re.compile(r"[012]{8}")


def profile_argument_spec(fields=False):
    """The switches and settings options, documented in each module; with
    fields, also a model and its fields."""
    options = dict(switches=dict(type="dict"), settings=dict(type="dict"))
    if fields:
        options.update(model=dict(type="str"), fields=dict(type="dict"))
    return options


def switch_number(module, key):
    text = str(key)
    if not text.isdigit() or not 1 <= int(text) <= 255:
        module.fail_json(msg="switches: %r is not a switch number from 1 to 255." % (key,))
    return int(text)


def build_profile(module):
    """The profile for prncfg apply and the task's own switch keys in the
    profile's order, or a module failure for a bad argument."""
    switches = module.params["switches"] or {}
    settings = module.params["settings"] or {}
    fields = module.params.get("fields") or {}
    if not switches and not settings and not fields:
        module.fail_json(msg="Give switches, settings%s: the task wants nothing."
                         % (", fields or several" if "fields" in module.params else " or both"))
    if fields and not module.params.get("model"):
        module.fail_json(msg="fields need a model: give model, a model id or a model file.")
    entries = {}
    keys = {}
    for key, bits in switches.items():
        number = switch_number(module, key)
        if not isinstance(bits, str):
            module.fail_json(
                msg="switches.%s must be a quoted string of 8 characters 0, 1 or 2, not %r "
                    "(YAML reads unquoted bits as a number)." % (key, bits))
        if not BITS.fullmatch(bits):
            module.fail_json(
                msg="switches.%s must be 8 characters 0, 1 or 2, bit 8 first, not %r."
                    % (key, bits))
        if number in entries:
            module.fail_json(msg="switches names switch %d twice." % number)
        entries[number] = bits
        keys[number] = str(key)
    options = {}
    # Names in any case, as on prncfg's command line; the profile gets the
    # exact name, which is all a file takes.
    exact = {name.lower(): name for name in option_names(module)} if settings else {}
    for name, value in settings.items():
        try:
            wanted = "on" if boolean(value, strict=True) else "off"
        except TypeError:
            module.fail_json(msg="settings.%s must be on or off, not %r." % (name, value))
        options[exact.get(str(name).lower(), name)] = wanted
    profile = {"format": "prncfg-profile", "version": 1}
    if entries:
        profile["switches"] = [{"number": n, "bits": entries[n]} for n in sorted(entries)]
    if options:
        profile["settings"] = options
    if fields:
        # YAML reads on and off unquoted as booleans: a flag's values.
        profile["fields"] = {str(name): ("on" if value else "off") if isinstance(value, bool)
                             else str(value) for name, value in fields.items()}
    return profile, [keys[n] for n in sorted(entries)]


def write_profile(module):
    """Checks the task's switches and settings, writes their profile into the
    module's temporary directory and returns its path and a function that
    puts prncfg's messages about it in the task's own words: no temporary
    file, switches["5"] for switches[1]."""
    profile, keys = build_profile(module)
    path = os.path.join(module.tmpdir, "profile.json")
    with open(path, "w") as out:
        json.dump(profile, out)

    def task_words(message):
        message = message.replace("The profile %s is not usable: " % path, "")
        message = message.replace("The profile %s " % path, "The task's switches and settings ")
        return re.sub(r"switches\[(\d+)\]",
                      lambda m: 'switches["%s"]' % keys[int(m.group(1)) - 1]
                      if 0 < int(m.group(1)) <= len(keys) else m.group(0), message)

    return path, task_words
