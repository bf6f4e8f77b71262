#!/usr/bin/env python3
"""Writes a list answer of about SIZE bytes on stdout, for bench/answer.

usage: make_answer.py SIZE [flat|nested]

The shape is that of a cloud's list actions: an envelope with returnObj
holding many small objects of mixed kinds (texts, integers, doubles among
them 1e6, booleans), some members present in only part of the items (a
description with CJK text and the characters HTML-safe escaping rewrites, a
nested tags object, a null), so the JSON, query and table paths all meet
what real answers carry. The "nested" shape has fewer, wider items: a nested
object, a list of texts and CJK text in most items, so cells are long and
mostly compact JSON or multi-byte text. The same SIZE and shape always give
the same bytes.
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


def nested_item(rng, i):
    return {
        "name": "数据库实例-%06d" % i,
        "instanceID": "ins-%010x" % rng.getrandbits(40),
        "status": rng.choice(["running", "stopped"]),
        "network": {"vpcID": "vpc-%08x" % rng.getrandbits(32), "subnetID": "subnet-%06x" % rng.getrandbits(24),
                    "ports": [80, 443, rng.randint(1024, 65535)], "public": rng.random() < 0.5},
        "securityGroups": ["sg-%06x" % rng.getrandbits(24) for _ in range(rng.randint(1, 4))],
        "description": rng.choice(["华东一区的主数据库，每日凌晨备份", "测试环境：可随时释放", "日志归档节点"]),
        "labels": {"env": rng.choice(["生产", "测试"]), "owner": "团队-%d" % rng.randint(1, 9)},
    }


SHAPES = {"flat": item, "nested": nested_item}


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def answer(size, make_item=item):
    rng = random.Random(size)
    items, total = [], 100
    while total < size:
        items.append(make_item(rng, len(items)))
        total += len(compact(items[-1]).encode()) + 1
    return {"statusCode": 800, "message": "success", "error": "",
            "returnObj": {"totalCount": len(items), "results": items}}


if __name__ == "__main__":
    shape = sys.argv[2] if len(sys.argv) > 2 else "flat"
    sys.stdout.write(compact(answer(int(sys.argv[1]), SHAPES[shape])))
