# -*- coding: utf-8 -*-
# Copyright 2026 Quilmark Systems
"""The contract between the modules and rallyconf-cli: the command lines they build, the JSON
lines the CLI prints and what its exit codes mean. Kept free of Ansible imports so that the
mapping can be tested on its own."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json

# rallyconf-cli's exit codes.
EXIT_OK = 0
EXIT_FAILURE = 1
EXIT_USAGE = 2
EXIT_PORT = 3
EXIT_NO_RESPONSE = 4
EXIT_MISMATCH = 5
EXIT_REFUSED = 6
EXIT_INTERRUPTED = 130

EXIT_MEANING = {
    EXIT_FAILURE: "failed",
    EXIT_USAGE: "usage error (a bug in the task's parameters or in the module)",
    EXIT_PORT: "the port could not be opened",
    EXIT_NO_RESPONSE: "no response from the device",
    EXIT_MISMATCH: "verify mismatch: the device did not store what was sent",
    EXIT_REFUSED: "value refused, nothing sent",
    EXIT_INTERRUPTED: "interrupted",
}

# Fields whose values the CLI never prints (it shows "(set)" or ""), and which a diff masks too.
SECRET_FIELDS = frozenset(
    ["password", "account_password"]
    + ["wep64_key%d" % i for i in range(1, 5)]
    + ["wep128_key%d" % i for i in range(1, 5)]
)
MASK = "********"


def cli_value(value):
    """A task's value as a rallyconf-cli assignment value.

    Booleans become on/off. Every other value is passed quoted, so that a text is taken as
    written: quotes and backslashes are escaped, braces doubled (a pattern would otherwise
    expand them), and lists and commas mean nothing inside quotes."""
    if isinstance(value, bool):
        return "on" if value else "off"
    if value is None:
        value = ""
    text = value if isinstance(value, str) else str(value)
    text = (text.replace("\\", "\\\\").replace('"', '\\"')
            .replace("{", "{{").replace("}", "}}"))
    return '"' + text + '"'


def set_arguments(port, settings=None, profile=None, verify=True, check=False,
                  password=False, codepage=None):
    """The arguments of `rallyconf-cli set` for one port (after the program's name).

    `password` says whether a password follows on standard input."""
    args = ["set", port]
    for field in sorted(settings or {}):
        args.append("%s=%s" % (field, cli_value(settings[field])))
    if profile:
        args += ["--profile", profile]
    if password:
        args += ["--password-file", "-"]
    return args + _common(verify, check, codepage)


def reset_arguments(port, verify=True, check=False, codepage=None):
    return ["reset", port] + _common(verify, check, codepage)


def read_arguments(ports, image_out=None, codepage=None):
    args = ["read"] + list(ports) + ["--json"]
    if image_out:
        args += ["-o", image_out]
    if codepage:
        args += ["--codepage", str(codepage)]
    return args


def _common(verify, check, codepage):
    args = ["--json"]
    if check:
        args.append("--check")
    elif not verify:
        args.append("--no-verify")
    if codepage:
        args += ["--codepage", str(codepage)]
    return args


def json_lines(text):
    """The JSON objects of the CLI's standard output, one a line; other lines are skipped."""
    objects = []
    for line in (text or "").splitlines():
        line = line.strip()
        if not line.startswith("{"):
            continue
        try:
            value = json.loads(line)
        except ValueError:
            continue
        if isinstance(value, dict):
            objects.append(value)
    return objects


def mask(field, value):
    if field in SECRET_FIELDS and value not in (None, "", "none"):
        return MASK
    return value


def failure_message(rc, stdout, stderr):
    """What to tell the user when the CLI failed: its own words first, then the code's meaning."""
    words = []
    for obj in json_lines(stdout):
        if obj.get("error"):
            words.append(str(obj["error"]))
    if not words:
        words = [line.strip() for line in (stderr or "").splitlines() if line.strip()]
    meaning = EXIT_MEANING.get(rc, "rallyconf-cli ended with code %d" % rc)
    if words:
        return "%s (%s)" % ("; ".join(words[-3:]), meaning)
    return meaning


def change_result(rc, stdout, stderr, port):
    """The module's result for a `set` or `reset` run on one port.

    Returns (failed, result): `result` holds changed, fields, before, after, verified and
    msg, or msg and rc when failed."""
    if rc != EXIT_OK:
        return True, {"msg": failure_message(rc, stdout, stderr), "rc": rc,
                      "stdout": stdout, "stderr": stderr}
    objects = [o for o in json_lines(stdout) if o.get("port") in (None, port)] or json_lines(stdout)
    if len(objects) != 1 or "changed" not in objects[0]:
        return True, {"msg": "rallyconf-cli gave no result for %s" % port, "rc": rc,
                      "stdout": stdout, "stderr": stderr}
    obj = objects[0]
    fields = list(obj.get("fields") or [])
    before = dict((f, mask(f, v)) for f, v in (obj.get("before") or {}).items())
    after = dict((f, mask(f, v)) for f, v in (obj.get("after") or {}).items())
    changed = bool(obj["changed"])
    if changed:
        msg = "changed: " + ", ".join(fields) if fields else "changed"
    else:
        msg = "already as asked"
    return False, {
        "changed": changed,
        "fields": fields,
        "before": before,
        "after": after,
        "verified": obj.get("verified"),
        "msg": msg,
    }


def diff_of(port, fields, before, after):
    """Ansible's diff: the changed fields before and after, a line each, secrets masked."""
    def text(values):
        return "".join("%s: %s\n" % (f, _shown(mask(f, values.get(f)))) for f in fields)
    return {
        "before_header": "%s (device)" % port,
        "after_header": "%s (as asked)" % port,
        "before": text(before),
        "after": text(after),
    }


def _shown(value):
    if isinstance(value, bool):
        return "on" if value else "off"
    if value is None:
        return ""
    return str(value)


def info_result(rc, stdout, stderr, ports=None):
    """(failed, result) for a `read --json` of several ports: the devices by port.

    The CLI prints each device as its read ends; `devices` is put in the order of `ports`."""
    devices = json_lines(stdout)
    if ports:
        order = dict((p, i) for i, p in enumerate(ports))
        devices.sort(key=lambda d: order.get(d.get("port"), len(order)))
    if rc != EXIT_OK:
        return True, {"msg": failure_message(rc, stdout, stderr), "rc": rc,
                      "devices": devices}
    return False, {"devices": devices,
                   "ports": dict((d.get("port"), d) for d in devices if d.get("port"))}
