"""Lists the test cases of an end-to-end test script, one `Class.test_name` a line, as
unittest finds them: the test configuration makes a ctest entry of each.

usage: python3 -B discover.py SCRIPT"""

import importlib.util
import os
import sys
import unittest


def cases(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from cases(test)
        else:
            yield test.id().split(".", 1)[1]  # without the module's name


def main(script):
    sys.path.insert(0, os.path.dirname(os.path.abspath(script)))
    spec = importlib.util.spec_from_file_location("discovered", script)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    found = list(cases(unittest.defaultTestLoader.loadTestsFromModule(module)))
    if not found:
        sys.exit("%s: no test cases" % script)
    print("\n".join(found))


if __name__ == "__main__":
    main(sys.argv[1])
