# -*- coding: utf-8 -*-
# The mapping between the modules and rallyconf-cli: arguments built, JSON read, exit codes
# turned into results. Runs with the standard library alone: python3 -m unittest.

import importlib.util
import json
import os
import unittest

_HERE = os.path.dirname(os.path.abspath(__file__))
_SPEC = importlib.util.spec_from_file_location(
    "rallyconf_utils", os.path.join(_HERE, "..", "..", "plugins", "module_utils", "rallyconf.py"))
rc = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(rc)


def line(**values):
    return json.dumps(values) + "\n"


class CliValue(unittest.TestCase):
    def test_values_reach_the_cli_as_written(self):
        rows = [
            ("bool on", True, "on"),
            ("bool off", False, "off"),
            ("number", 4001, '"4001"'),
            ("address", "10.1.0.20", '"10.1.0.20"'),
            ("text with quote and backslash", 'a"b\\c', '"a\\"b\\\\c"'),
            ("braces are not a pattern", "{N}", '"{{N}}"'),
            ("a list is a text", "[a,b]", '"[a,b]"'),
            ("none is empty", None, '""'),
            ("korean text", "제품", '"제품"'),
        ]
        for name, value, expected in rows:
            with self.subTest(name):
                self.assertEqual(rc.cli_value(value), expected)

    def test_set_arguments(self):
        rows = [
            ("settings sorted, verify on", dict(settings={"mode": "T2S", "dhcp": False}),
             ["set", "COM5", "dhcp=off", 'mode="T2S"', "--json"]),
            ("check mode never writes nor verifies", dict(check=True, verify=True),
             ["set", "COM5", "--json", "--check"]),
            ("no verify", dict(verify=False), ["set", "COM5", "--json", "--no-verify"]),
            ("profile and password on stdin", dict(profile="/p.ini", password=True),
             ["set", "COM5", "--profile", "/p.ini", "--password-file", "-", "--json"]),
            ("code page", dict(codepage="949"), ["set", "COM5", "--json", "--codepage", "949"]),
        ]
        for name, kwargs, expected in rows:
            with self.subTest(name):
                self.assertEqual(rc.set_arguments("COM5", **kwargs), expected)

    def test_the_password_never_reaches_the_command_line(self):
        args = rc.set_arguments("COM5", {"comment": "x"}, password=True)
        self.assertNotIn("password=", " ".join(args))

    def test_reset_and_read_arguments(self):
        self.assertEqual(rc.reset_arguments("COM7", check=True), ["reset", "COM7", "--json", "--check"])
        self.assertEqual(rc.read_arguments(["COM5", "COM6"], "/tmp/x.img"),
                         ["read", "COM5", "COM6", "--json", "-o", "/tmp/x.img"])


class ChangeResult(unittest.TestCase):
    def test_changed_and_unchanged(self):
        out = line(port="COM5", changed=True, fields=["local_ip", "account_password"],
                   before={"local_ip": "10.1.0.1", "account_password": ""},
                   after={"local_ip": "10.1.0.20", "account_password": "(set)"}, verified=True)
        failed, result = rc.change_result(0, out, "", "COM5")
        self.assertFalse(failed)
        self.assertTrue(result["changed"])
        self.assertEqual(result["fields"], ["local_ip", "account_password"])
        self.assertEqual(result["after"]["account_password"], rc.MASK)
        self.assertEqual(result["before"]["account_password"], "")
        self.assertTrue(result["verified"])

        failed, result = rc.change_result(0, line(port="COM5", changed=False, fields=[]), "", "COM5")
        self.assertFalse(failed)
        self.assertFalse(result["changed"])
        self.assertEqual(result["msg"], "already as asked")

    def test_failures_carry_the_cli_message_and_code(self):
        rows = [
            ("refused", 6, "", "COM5: local_port: 70000 is over 65535\n", "value refused, nothing sent"),
            ("port", 3, "", "Cannot open COM5\nno such device\n", "could not be opened"),
            ("no response", 4, line(port="COM5", error="No response from Tavlink."), "",
             "No response from Tavlink."),
            ("mismatch", 5, "", "COM5: verify: comment differs\n", "verify mismatch"),
            ("interrupted", 130, "", "", "interrupted"),
            ("unknown code", 9, "", "", "code 9"),
        ]
        for name, code, out, err, words in rows:
            with self.subTest(name):
                failed, result = rc.change_result(code, out, err, "COM5")
                self.assertTrue(failed)
                self.assertEqual(result["rc"], code)
                self.assertIn(words, result["msg"])

    def test_success_without_a_result_line_is_a_failure(self):
        for out in ["", "not json\n", line(port="COM5")]:
            with self.subTest(out=out):
                failed, result = rc.change_result(0, out, "", "COM5")
                self.assertTrue(failed)

    def test_diff_masks_secrets(self):
        diff = rc.diff_of("COM5", ["comment", "wep64_key1", "dhcp"],
                          {"comment": "old", "wep64_key1": "0011223344", "dhcp": False},
                          {"comment": "new", "wep64_key1": "5566778899", "dhcp": True})
        self.assertEqual(diff["before"], "comment: old\nwep64_key1: ********\ndhcp: off\n")
        self.assertEqual(diff["after"], "comment: new\nwep64_key1: ********\ndhcp: on\n")
        self.assertNotIn("5566778899", json.dumps(diff))


class InfoResult(unittest.TestCase):
    def test_devices_by_port(self):
        out = line(port="COM5", mac="00:1A") + "COM5: read\n" + line(port="COM6", mac="00:1B")
        failed, result = rc.info_result(0, out, "")
        self.assertFalse(failed)
        self.assertEqual([d["port"] for d in result["devices"]], ["COM5", "COM6"])
        self.assertEqual(result["ports"]["COM6"]["mac"], "00:1B")

    def test_devices_in_the_order_of_the_ports_not_of_the_reads(self):
        out = line(port="COM7", mac="00:1C") + line(port="COM5", mac="00:1A") + line(port="COM6")
        failed, result = rc.info_result(0, out, "", ["COM5", "COM6", "COM7"])
        self.assertFalse(failed)
        self.assertEqual([d["port"] for d in result["devices"]], ["COM5", "COM6", "COM7"])

    def test_a_failed_port_fails_with_the_others_kept(self):
        failed, result = rc.info_result(4, line(port="COM5", mac="00:1A"), "COM6: No response\n")
        self.assertTrue(failed)
        self.assertEqual(len(result["devices"]), 1)
        self.assertIn("No response", result["msg"])


if __name__ == "__main__":
    unittest.main()
