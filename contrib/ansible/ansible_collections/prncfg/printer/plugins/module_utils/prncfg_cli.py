# Running prncfg on the managed machine for the prncfg.printer modules: the
# module with its shared connection options, and one run of prncfg --json
# turned into its document or a module failure that carries prncfg's message.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json

from ansible.module_utils.basic import AnsibleModule

MAX_TIMEOUT_MS = 600000


def connection_argument_spec():
    """The options every module takes; documented in the connection doc fragment."""
    return dict(
        port=dict(type="str", required=True),
        timeout=dict(type="int", default=2000),
        executable=dict(type="path"),
    )


def check_connection_params(module):
    """Refuses bad connection options before anything runs."""
    if not module.params["port"]:
        module.fail_json(msg="port must name the printer connection, for example tcp:192.168.1.50.")
    check_timeout(module)


def check_timeout(module):
    timeout = module.params["timeout"]
    if not 1 <= timeout <= MAX_TIMEOUT_MS:
        module.fail_json(
            msg="timeout must be from 1 to %d milliseconds, not %d." % (MAX_TIMEOUT_MS, timeout))


def connection_module(**options):
    """The module over the connection options and the given ones, supporting
    check mode, with its connection options already checked."""
    argument_spec = connection_argument_spec()
    argument_spec.update(options)
    module = AnsibleModule(argument_spec=argument_spec, supports_check_mode=True)
    check_connection_params(module)
    return module


def prncfg_executable(module):
    """The executable option, or prncfg found on PATH."""
    return module.params["executable"] or module.get_bin_path("prncfg", required=True)


def prncfg_command(module, args):
    """The prncfg command line for args, with the connection options before them."""
    return [prncfg_executable(module), "--json", "--port", module.params["port"],
            "--timeout", str(module.params["timeout"])] + list(args)


def option_names(module):
    """The sixteen option names exactly as prncfg writes them, from prncfg
    itself (its built-in virtual printer, so that no printer is reached)."""
    command = [prncfg_executable(module), "--json", "--port", "sim:", "settings", "get"]
    rc, out, err = module.run_command(command)
    try:
        return list(json.loads(out)["settings"])
    except (ValueError, KeyError, TypeError):
        module.fail_json(msg="prncfg did not list its option names (exit status %d): %s"
                         % (rc, (err or out).strip()), rc=rc, cmd=command)


def run_prncfg(module, args, message=None):
    """Runs prncfg --json with args and returns its document. Fails the module
    with prncfg's message (passed through message(), when given, so that it
    speaks of the task's own arguments), its exit status as rc and the
    library's result code when prncfg reports an error. The failure is a
    change when prncfg says the printer may have changed (a set command was
    sent before the failure), as Ansible reports partial changes."""
    command = prncfg_command(module, args)
    rc, out, err = module.run_command(command)
    try:
        doc = json.loads(out)
    except ValueError:
        module.fail_json(msg="prncfg printed no JSON document (exit status %d): %s"
                         % (rc, (err or out).strip()), rc=rc, cmd=command, stdout=out, stderr=err)
    if not isinstance(doc, dict) or not doc.get("ok"):
        error = doc.get("error", {}) if isinstance(doc, dict) else {}
        text = error.get("message", "prncfg failed (exit status %d)." % rc)
        module.fail_json(msg=message(text) if message else text,
                         changed=bool(error.get("mayHaveChanged", False)),
                         rc=rc, result_code=error.get("code"), error_kind=error.get("kind"),
                         may_be_in_user_setting_mode=error.get("mayBeInUserSettingMode", False),
                         cmd=command, stderr=err)
    return doc
