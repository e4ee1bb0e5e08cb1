# A callback for the tests: every task result of a playbook run and the
# per-host totals, written as one JSON document when the run ends.
from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os

from ansible.plugins.callback import CallbackBase

DOCUMENTATION = r"""
name: prncfg_results
type: notification
short_description: Writes every task result to the file named by PRNCFG_TEST_RESULTS
description:
  - Used by prncfg's tests to look at what each host returned.
"""


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = "notification"
    CALLBACK_NAME = "prncfg_results"
    CALLBACK_NEEDS_ENABLED = True

    def __init__(self):
        super(CallbackModule, self).__init__()
        self.results = []

    def _record(self, status, result):
        self.results.append({
            "host": result._host.get_name(),
            "task": result._task.get_name(),
            "status": status,
            "result": result._result,
        })

    def v2_runner_on_ok(self, result):
        self._record("ok", result)

    def v2_runner_on_failed(self, result, ignore_errors=False):
        self._record("failed", result)

    def v2_runner_on_skipped(self, result):
        self._record("skipped", result)

    def v2_runner_on_unreachable(self, result):
        self._record("unreachable", result)

    def v2_playbook_on_stats(self, stats):
        totals = {host: stats.summarize(host) for host in stats.processed}
        with open(os.environ["PRNCFG_TEST_RESULTS"], "w") as out:
            json.dump({"results": self.results, "stats": totals}, out, default=str)
