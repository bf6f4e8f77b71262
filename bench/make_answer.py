#!/usr/bin/env python3
"""Writes a list answer of about SIZE bytes on stdout, for bench/answer.

The shape is that of a cloud's list actions: an envelope with returnObj
holding many small objects of mixed kinds (texts, integers, doubles among
them 1e6, booleans), some members present in only part of the items (a
description with CJK text and the characters HTML-safe escaping rewrites, a
nested tags object, a null), so the JSON, query and table paths all meet
what real answers carry. The same SIZE always gives the same bytes.
"""
import json
import random
import sys


def item(rng, i):
    out = {
        "name": "web-%06d" % i,
        "instanceID": "ins-%010x" % rng.getrandbits(40),
        "status": rng.choice(["running", "stopped", "starting", "error"]),
        "cpu": rng.choice([1, 2, 4, 8, 16]),
        "memory": rng.choice([0.5, 1, 2.5, 8, 16, 1e6]),
        "azName": rng.choice(["cn-az1", "cn-az2", "cn-az3"]),
        "public": rng.random() < 0.5,
        "createTime": "2024-%02d-%02dT%02d:00:00Z" % (rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 23)),
    }
    if i % 7 == 0:
        out["description"] = "数据库 <主> & 备份"
    if i % 11 == 0:
        out["tags"] = {"env": "prod", "team": "core"}
    if i % 13 == 0:
        out["expireTime"] = None
    return out


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def answer(size):
    rng = random.Random(size)
    items, total = [], 100
    while total < size:
        items.append(item(rng, len(items)))
        total += len(compact(items[-1]).encode()) + 1
    return {"statusCode": 800, "message": "success", "error": "",
            "returnObj": {"totalCount": len(items), "results": items}}


if __name__ == "__main__":
    sys.stdout.write(compact(answer(int(sys.argv[1]))))
