"""Expected-output files of the fixture checks: compare, or rebaseline."""


def check_expected(path, got, rebaseline, name):
    """With `rebaseline`, writes `got` to `path` and answers True; otherwise
    answers whether the file holds exactly `got`, printing both when not."""
    if rebaseline:
        with open(path, "w", encoding="utf-8") as f:
            f.write(got)
        return True
    with open(path, encoding="utf-8") as f:
        expected = f.read()
    if got == expected:
        return True
    print("FAIL %s\n--- expected\n%s--- got\n%s" % (name, expected, got))
    return False
