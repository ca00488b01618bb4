#!/usr/bin/env python3
"""Parses, formats and shifts dates with `lorvasil-headless date` and compares
the results with Python's own reading and writing of the three HTTP forms
(email.utils.parsedate_tz, email.utils.formatdate, time.strftime,
time.asctime) and with datetime arithmetic.

Where the browser and Python differ on purpose: a two-digit year of the
RFC 850 form from 45 to 68 is 1945 to 1968 for the browser and 2045 to 2068
for Python; the expected year follows the browser there.  Zones are whole
hours (the browser does not read the minutes of "+HHMM")."""
import calendar
import concurrent.futures
import datetime
import email.utils
import random
import subprocess
import sys
import time

TOOL = sys.argv[1]
EPOCH = datetime.datetime(1970, 1, 1)
ZONE_NAMES = {"GMT": 0, "UT": 0, "EST": -5, "EDT": -4, "CST": -6, "CDT": -5,
              "MST": -7, "MDT": -6, "PST": -8, "PDT": -7}


def run(arguments):
    out = subprocess.run([TOOL, "date"] + arguments, capture_output=True, text=True)
    if out.returncode != 0:
        return {"error": out.stderr.strip()}
    lines = {}
    for line in out.stdout.splitlines():
        key, _, value = line.partition(" ")
        lines[key] = value
    return lines


def expected_lines(utc):
    """What the tool must print for a date in universal time."""
    start = datetime.datetime(utc.year, 1, 1)
    seconds = int((utc - start).total_seconds())
    stamp = calendar.timegm(utc.timetuple())
    return {
        "date": "%d %d" % (utc.year, seconds),
        "utc": "%04d-%02d-%02d %02d:%02d:%02d" % (utc.year, utc.month, utc.day,
                                                  utc.hour, utc.minute, utc.second),
        "rfc1123": '"%s"' % email.utils.formatdate(stamp, usegmt=True),
        "rfc850": '"%s"' % utc.strftime("%A, %d-%b-%y %H:%M:%S GMT"),
        "asctime": '"%s"' % utc.strftime("%a %b %d %H:%M:%S %Y"),
        "short": '"%s"' % utc.strftime("%b  %d  %Y"),
    }


def python_reading(text, two_digit_year=None):
    """The universal time Python reads from the text."""
    fields = email.utils.parsedate_tz(text)
    year = fields[0]
    if two_digit_year is not None:
        # Python: 00-68 are 20xx, 69-99 19xx.  The browser: below 45 20xx.
        year = two_digit_year + (2000 if two_digit_year < 45 else 1900)
    local = datetime.datetime(year, fields[1], fields[2], fields[3], fields[4], fields[5])
    offset = fields[9] or 0
    return local - datetime.timedelta(seconds=offset)


def cases():
    rng = random.Random(1994)
    low = calendar.timegm((1600, 1, 1, 0, 0, 0))
    high = calendar.timegm((2044, 12, 31, 23, 59, 59))
    out = []
    for i in range(300):
        utc = EPOCH + datetime.timedelta(seconds=rng.randrange(low, high))
        form = i % 3
        if form == 0:
            stamp = calendar.timegm(utc.timetuple())
            text = email.utils.formatdate(stamp, usegmt=True)
            if i % 2 == 0:
                # The same local time in another zone, named or numeric.
                hours = rng.randrange(-11, 13)
                zone_time = utc + datetime.timedelta(hours=hours)
                body = zone_time.strftime("%a, %d %b %Y %H:%M:%S")
                names = [n for n, h in ZONE_NAMES.items() if h == hours]
                zone = names[0] if names and i % 4 == 0 else "%+03d00" % hours
                text = body + " " + zone
            out.append((text, python_reading(text)))
        elif form == 1:
            # RFC 850 has a two-digit year: keep to the century it can name.
            # 1948 to 2040 in steps of four: leap years, so 29 February stays.
            if not 1945 <= utc.year <= 2044:
                utc = utc.replace(year=1948 + (utc.year % 24) * 4)
            text = utc.strftime("%A, %d-%b-%y %H:%M:%S GMT")
            out.append((text, python_reading(text, utc.year % 100)))
        else:
            text = time.asctime(utc.timetuple())
            out.append((text, python_reading(text)))
    return out


def shift_cases():
    bases = [
        datetime.datetime(1999, 12, 31, 23, 59, 59), datetime.datetime(2000, 12, 31, 23, 59, 59),
        datetime.datetime(1900, 12, 31, 23, 59, 59), datetime.datetime(1900, 2, 28, 23, 59, 59),
        datetime.datetime(2000, 2, 28, 23, 59, 59), datetime.datetime(2004, 2, 29, 12, 0, 0),
        datetime.datetime(2003, 3, 1, 0, 0, 0), datetime.datetime(1994, 11, 6, 8, 49, 37),
        datetime.datetime(2012, 6, 30, 23, 59, 0), datetime.datetime(1980, 1, 1, 0, 0, 0),
        datetime.datetime(1700, 3, 1, 0, 0, 0), datetime.datetime(2040, 1, 31, 23, 0, 0),
    ]
    shifts = [0, 1, -1, 59, 60, -60, 86400, -86400, 86400 * 366, -86400 * 365,
              2 ** 31 - 1, -2 ** 31, 123456789, -987654321]
    out = []
    for base in bases:
        text = base.strftime("%a, %d %b %Y %H:%M:%S GMT")
        for shift in shifts:
            out.append((text, shift, base + datetime.timedelta(seconds=shift)))
    return out


def main():
    failures = []
    jobs = []
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        for text, utc in cases():
            jobs.append((pool.submit(run, [text]), text, None, utc))
        for text, shift, utc in shift_cases():
            jobs.append((pool.submit(run, ["--add", str(shift), text]), text, shift, utc))
        for future, text, shift, utc in jobs:
            got = future.result()
            want = expected_lines(utc)
            want["parse"] = "0"
            for key, value in want.items():
                if got.get(key) != value:
                    failures.append("%r %s: %s is %r, expected %r" % (
                        text, "" if shift is None else "--add %d" % shift, key, got.get(key), value))
    for failure in failures[:40]:
        print(failure)
    print("%d dates, %d differences" % (len(jobs), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
