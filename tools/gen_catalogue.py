#!/usr/bin/env python3
"""Writes the api/ catalogue tree: the action index, one API document per
action and the three top-level files that travel with them.

The output is a pure function of the vocabulary in catalogue_vocab.py and the
seeds below: byte-identical on every run and every Python 3.11+. Randomness
comes only from random.Random instances seeded with text (hashed with SHA-512,
independent of PYTHONHASHSEED); nothing iterates a set or relies on hash order.

Usage: gen_catalogue.py [--out DIR]   (default: the api/ folder of this repo)
       gen_catalogue.py --scale N --out DIR   (N copies of every product, for
                                               start-up benchmarks at scale)
"""

import argparse
import json
import os
import random
import shutil
import sys

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import catalogue_vocab as V  # noqa: E402

SEED = "qelvo-catalogue-2024"

# The shape of the catalogue that ships.
ACTIONS_TOTAL = 1485
GET_TOTAL = 465
INDEX_BYTES = 170170
DOCS_BYTES = 12368825
DOC_MIN_BYTES = 2332
DOC_MAX_BYTES = 94467
TREE_BYTES = 12708877

GET_QUERY_ONLY, GET_NONE, GET_BODY_ONLY = 430, 9, 26
POST_QUERY_ONLY, POST_BOTH = 10, 1
QUERY_EMPTY_LISTS = 41
QUERY_WITHOUT_ROOT = 10
DOCS_WITH_MEMBERS = 142
TOP_LEVEL_LINKS = 201
NESTED_LINKS = 57
BLANK_TITLE_LINKS = 7
QUERY_DANGLING_LINKS = 2
PLAIN_TITLES = 2
TOP_LEVEL_PARAMS = 6847
CHILD_ROWS = 1020
REQUIRED_ROWS = 4549
OBJECT_EXAMPLES = 965
EMPTY_EXAMPLES = 2
UNREGISTERED_ENTRIES = 297

# Documents whose actions need no parameter at all, by product and name.
PARAMLESS = [
    ("qcompute", "DescribeRegions"), ("qmonitor", "DescribeRegions"),
    ("qbill", "DescribeAccountBalance"), ("qnet", "DescribeNetworkQuotas"),
    ("qmonitor", "DescribeMonitorQuota"), ("qcdn", "DescribeCdnQuota"),
    ("qmonitor", "DescribeMonitorServices"), ("qstore", "DescribeStorageRegions"),
    ("qsql", "DescribeMysqlEngineVersions"),
]
LARGEST_DOC = ("qcompute", "DescribeInstances")
BACKQUOTE_DOC = ("qcompute", "CreateInstance")
# Documents whose members reach three levels down, with the child table that does it.
DEEP_DOCS = {("qkube", "CreateCluster"): "nodePools", ("qlb", "CreateLoadBalancer"): "listenerConfigs",
             ("qmonitor", "CreateAlarmTemplate"): "alarmTemplates"}
# Documents whose members are fixed rather than drawn.
FEATURED = {("qcompute", "CreateInstance"): ["dataDisks", "networkCardList"],
            ("qmetal", "CreateBareMetal"): ["networkCardList"],
            ("qstore", "SetBucketLifecycle"): ["lifecycleRules"],
            ("qstore", "SetBucketCors"): ["corsRules"],
            ("qcdn", "SetCdnCacheRule"): ["cacheRules"],
            ("qcdn", "SetCdnOriginConfig"): ["originConfig"],
            ("qiam", "CreatePolicy"): ["statements"],
            ("qkube", "CreateNodePool"): ["nodeTemplate", "taints"],
            ("qkube", "CreateContainerInstance"): ["containers"],
            ("qmonitor", "CreateAlarmRule"): ["alarmConditions", "notifyChannels"]}
# Actions that the catalogue must hold whatever a product's count.
MUST_SHIP = set(PARAMLESS) | {LARGEST_DOC, BACKQUOTE_DOC} | set(DEEP_DOCS) | set(FEATURED)

PARAM_THEAD = [
    {"support_auto_recovery": "参数"}, {"isRequir": "是否必填"}, {"paramType": "参数类型"},
    {"describe": "说明"}, {"example": "示例"}, {"lowerObject": "下级对象"},
]
RESPONSE_THEAD = [
    {"support_auto_recovery": "参数"}, {"paramType": "参数类型"}, {"describe": "说明"},
    {"example": "示例"}, {"lowerObject": "下级对象"},
]
ENUM_THEAD = [{"value": "取值"}, {"describe": "说明"}]
STATUS_VALUES = [
    ("running", "运行中"), ("stopped", "已停止"), ("creating", "创建中"), ("starting", "启动中"),
    ("stopping", "停止中"), ("restarting", "重启中"), ("error", "异常"), ("expired", "已过期"),
    ("freezing", "已冻结"), ("deleting", "删除中"), ("resizing", "变配中"), ("unsubscribed", "已退订"),
]


def rng_for(phase):
    return random.Random(f"{SEED}/{phase}")


_quote = json.encoder.encode_basestring


def dumps(value, level=0):
    """json.dumps(value, indent=2, ensure_ascii=False), byte for byte, without
    the slow pure-Python path that json takes whenever indent is set."""
    if isinstance(value, str):
        return _quote(value)
    if isinstance(value, dict):
        if not value:
            return "{}"
        pad = "\n" + "  " * (level + 1)
        inner = ",".join(pad + _quote(k) + ": " + dumps(v, level + 1) for k, v in value.items())
        return "{" + inner + "\n" + "  " * level + "}"
    if isinstance(value, list):
        if not value:
            return "[]"
        pad = "\n" + "  " * (level + 1)
        inner = ",".join(pad + dumps(v, level + 1) for v in value)
        return "[" + inner + "\n" + "  " * level + "]"
    if value is True:
        return "true"
    if value is False:
        return "false"
    if value is None:
        return "null"
    if isinstance(value, int):
        return int.__repr__(value)
    if isinstance(value, float):
        return float.__repr__(value)
    raise TypeError(f"cannot encode {type(value).__name__}")


def nbytes(text):
    return len(text.encode("utf-8"))


def lower_first(s):
    return s[:1].lower() + s[1:]


def camel(kebab):
    words = [w for w in kebab.replace("/", "-").split("-") if w]
    return words[0] + "".join(w.capitalize() for w in words[1:])


# ---------------------------------------------------------------- actions ---

class Resource:
    def __init__(self, pascal, seg, cname, verbs, id_name):
        self.pascal, self.seg, self.cname, self.verbs, self.id_name = pascal, seg, cname, verbs, id_name


class Action:
    def __init__(self, product, name, method, uri, cname, kind, tier, resource, endpoint, forced):
        self.product, self.name, self.method, self.uri = product, name, method, uri
        self.cname, self.kind, self.tier, self.resource = cname, kind, tier, resource
        self.endpoint, self.forced = endpoint, forced
        self.doc = None

    @property
    def key(self):
        return (self.product["code"], self.name)

    def service_code(self):
        return self.endpoint or self.product["endpoint"]


def base_path(product):
    parts = ["", product["version"]]
    if product["prefix"]:
        parts.append(product["prefix"])
    return "/".join(parts)


def default_id_name(product, pascal):
    strip = product["strip"]
    if strip and pascal.startswith(strip) and len(pascal) > len(strip):
        pascal = pascal[len(strip):]
    return lower_first(pascal) + "ID"


def kebab(name):
    out = []
    for i, ch in enumerate(name):
        if ch.isupper() and i and not name[i - 1].isupper():
            out.append("-")
        out.append(ch.lower())
    return "".join(out)


def parse_candidates(product):
    """All actions a product could offer, in document order."""
    first = product["resources"].strip().splitlines()[0]
    product["first_resource"] = "" if first.startswith("!") else first.split("|")[0]
    out = []
    rpc = product.get("style") == "rpc"
    for line in product["resources"].strip().splitlines():
        fields = line.split("|")
        if line.startswith("!"):
            name, method, path, cname, kind = fields[:5]
            name = name[1:]
            endpoint = next((f[1:] for f in fields[5:] if f.startswith("@")), "")
            if path.startswith("/"):
                uri = path
            else:
                uri = base_path(product) + "/" + (kebab(name) if rpc else path)
            forced = bool(endpoint) or (product["code"], name) in MUST_SHIP or product["code"] == "qbill"
            out.append(Action(product, name, method, uri, cname, kind, 1, None, endpoint, forced))
            continue
        pascal, plural, seg, cname, verbs = fields[:5]
        id_name = default_id_name(product, pascal)
        endpoint = ""
        for opt in fields[5:]:
            if opt.startswith("="):
                id_name = opt[1:]
            elif opt.startswith("@"):
                endpoint = opt[1:]
        keys = []
        for v in verbs.split():
            keys.extend(V.VERB_GROUPS.get(v, v).split())
        res = Resource(pascal, seg, cname, keys, id_name)
        for key in keys:
            tmpl, method, tail, ctmpl, kind, tier = V.VERBS[key]
            name = tmpl.replace("{Rs}", plural).replace("{R}", pascal)
            if rpc:
                path = base_path(product) + "/" + kebab(name)
            else:
                path = base_path(product) + ("/" + seg if seg else "") + "/" + tail
            forced = bool(endpoint) or (product["code"], name) in MUST_SHIP
            out.append(Action(product, name, method, path, ctmpl.replace("{c}", cname), kind, tier,
                              res, endpoint, forced))
    return out


def split_get_counts(products, candidates):
    """GET actions per product, summing to GET_TOTAL."""
    want = {}
    bounds = {}
    for p in products:
        cands = candidates[p["code"]]
        n = p["count"]
        gets = [a for a in cands if a.method == "GET"]
        posts = [a for a in cands if a.method == "POST"]
        lo = max(sum(a.forced for a in gets), n - len(posts))
        hi = min(len(gets), n - sum(a.forced for a in posts))
        bounds[p["code"]] = (lo, hi)
        want[p["code"]] = min(hi, max(lo, round(n * GET_TOTAL / ACTIONS_TOTAL)))
    diff = GET_TOTAL - sum(want.values())
    order = sorted(products, key=lambda p: -p["count"])
    while diff:
        moved = False
        for p in order:
            lo, hi = bounds[p["code"]]
            step = 1 if diff > 0 else -1
            if diff and lo <= want[p["code"]] + step <= hi:
                want[p["code"]] += step
                diff -= step
                moved = True
        if not moved:
            raise SystemExit("cannot reach the GET total")
    return want


def select_actions(products):
    candidates = {p["code"]: parse_candidates(p) for p in products}
    gets = split_get_counts(products, candidates)
    for p in products:
        cands = candidates[p["code"]]
        chosen = set()
        for method, count in (("GET", gets[p["code"]]), ("POST", p["count"] - gets[p["code"]])):
            pool = [i for i, a in enumerate(cands) if a.method == method]
            pool.sort(key=lambda i: (not cands[i].forced, cands[i].tier, i))
            if len(pool) < count:
                raise SystemExit(f"{p['code']}: only {len(pool)} {method} candidates for {count}")
            chosen.update(pool[:count])
        p["actions"] = [a for i, a in enumerate(cands) if i in chosen]
    check_actions(products)


def plural_word(word):
    if word.endswith(("s", "x", "ch", "sh")):
        return word + "es"
    if word.endswith("y") and word[-2:-1] not in "aeiou":
        return word[:-1] + "ies"
    return word + "s"


def tune_index(products):
    """Brings the action index to its exact size by naming some resources in
    the plural in their paths (every action of such a resource alike)."""
    rng = rng_for("index")
    need = INDEX_BYTES - nbytes(dumps(build_index(products)))
    if need < 0:
        raise SystemExit(f"action index is {-need} bytes too large")
    groups = []
    for p in products:
        if p.get("style") == "rpc":
            continue
        by_res = {}
        for a in p["actions"]:
            if a.resource and a.resource.seg and not a.resource.seg.endswith("s"):
                by_res.setdefault(a.resource.pascal, []).append(a)
        for acts in by_res.values():
            seg = acts[0].resource.seg
            head, _, last = seg.rpartition("/")
            new_seg = (head + "/" if head else "") + plural_word(last)
            groups.append((acts, seg, new_seg, len(acts) * (len(new_seg) - len(seg))))
    rng.shuffle(groups)
    # reach[n]: index of the group that completes a subset summing to n.
    reach = {0: None}
    for i, g in enumerate(groups):
        for total in sorted(reach, reverse=True):
            if total + g[3] <= need and total + g[3] not in reach:
                reach[total + g[3]] = (i, total)
    if need not in reach:
        raise SystemExit(f"cannot tune the action index by {need} bytes")
    n = need
    while n:
        i, n = reach[n]
        acts, seg, new_seg, _ = groups[i]
        for a in acts:
            prefix = base_path(a.product) + "/" + seg + "/"
            assert a.uri.startswith(prefix)
            a.uri = base_path(a.product) + "/" + new_seg + "/" + a.uri[len(prefix):]
    check_actions(products)


def check_actions(products):
    seen_names = {}
    routes = set()
    for p in products:
        names = set()
        for a in p["actions"]:
            if a.name in names:
                raise SystemExit(f"{p['code']}: duplicate action {a.name}")
            names.add(a.name)
            seen_names.setdefault(a.name, []).append(p["code"])
            route = (a.service_code(), a.method, a.uri)
            if route in routes:
                raise SystemExit(f"route used twice: {route}")
            routes.add(route)
    shared = [n for n, codes in seen_names.items() if len(codes) > 1]
    if shared != ["DescribeRegions"] or len(seen_names["DescribeRegions"]) != 2:
        raise SystemExit(f"unexpected shared action names: {shared}")


# ------------------------------------------------------------ parameters ---

def make_param(name, typ, req, desc, example, flex=True, removable=False, link=""):
    return {"name": name, "type": typ, "req": req, "desc": desc, "example": example,
            "flex": flex, "removable": removable, "link": link}


def from_vocab(name, c, req="否", **kw):
    typ, desc, example = V.PARAMS[name]
    desc = desc.replace("{c}", c)
    if name in ALWAYS_OPTIONAL:
        kw["flex"] = False
    return make_param(name, typ, req, desc, example, **kw)


def id_example(rng, id_name):
    stem = id_name[:-2] if id_name.endswith("ID") else id_name
    letters = "abcdefghijkmnpqrstuvwxyz23456789"
    prefix = "".join(ch for ch in stem if ch.isupper()).lower()
    prefix = (stem[:3].lower() + prefix)[:5]
    return prefix + "-" + "".join(rng.choice(letters) for _ in range(10))


def action_subject(action):
    """The Chinese name of what the action works on, and its ID parameter."""
    if action.resource:
        return action.resource.cname, action.resource.id_name
    rel = action.uri.split("/")
    segs = [s for s in rel[1:] if s and not (s[0] == "v" and s[1:].isdigit())]
    if action.product["prefix"] and segs and segs[0] == action.product["prefix"]:
        segs = segs[1:]
    head = segs[0] if len(segs) > 1 else (action.product["prefix"] or "resource")
    return action.product["name"], camel(head) + "ID"


def params_for(action, rng):
    c, id_name = action_subject(action)
    code = action.product["code"]
    attrs = V.PRODUCT_ATTRS[code]
    region = from_vocab("regionID", c, "是", flex=False)
    ident = make_param(id_name, "String", "是", f"{c}ID", id_example(rng, id_name), flex=False)
    opt = lambda name, req="否": from_vocab(name, c, req, removable=True)  # noqa: E731
    kind = action.kind
    if kind == "modify" and action.resource is None:
        kind = "config"  # a named setting, not a resource's name and description
    ps = [region]
    if kind == "list":
        if rng.random() < 0.5:
            ps.append(opt("azName"))
        if rng.random() < 0.4:
            ps.append(opt("projectID"))
        if action.resource and rng.random() < 0.6:
            filt = make_param(id_name, "String", "否", f"{c}ID，用于精确查询", ident["example"], removable=True)
            ps.append(filt)
        if rng.random() < 0.5:
            ps.append(opt("queryContent"))
        if rng.random() < 0.3:
            ps.append(opt("status"))
        ps.append(from_vocab("pageNo", c, flex=False))
        ps.append(from_vocab("pageSize", c, flex=False))
    elif kind == "show":
        ps.append(ident)
    elif kind == "create":
        ps.insert(0, from_vocab("clientToken", c, "是"))
        if rng.random() < 0.6:
            ps.append(opt("azName", "是" if rng.random() < 0.5 else "否"))
        if rng.random() < 0.5:
            ps.append(opt("projectID"))
        name = from_vocab("name", c, "是")
        name["example"] = (action.resource.seg.split("/")[-1] if action.resource and action.resource.seg else "demo") + "-01"
        ps.append(name)
        ps.append(from_vocab("description", c, removable=True))
        flagship = action.resource is not None and action.resource.pascal == action.product["first_resource"]
        count = len(attrs) if flagship else min(len(attrs), rng.randint(1, 4))
        for i, a in enumerate(attrs if flagship else rng.sample(attrs, count)):
            if flagship and i < 4:
                ps.append(from_vocab(a, c, "是", flex=False))
            else:
                ps.append(from_vocab(a, c, "是" if rng.random() < 0.75 else "否"))
        if action.resource and "renew" in action.resource.verbs:
            ps += [from_vocab("onDemand", c), from_vocab("cycleType", c), from_vocab("cycleCount", c)]
            if rng.random() < 0.5:
                ps.append(from_vocab("autoRenewStatus", c, removable=True))
    elif kind == "delete":
        if rng.random() < 0.6:
            ps.insert(0, from_vocab("clientToken", c, "是"))
        ps.append(ident)
        if rng.random() < 0.3:
            ps.append(opt("force"))
    elif kind == "config":
        ps.append(ident)
        for a in rng.sample(attrs, min(len(attrs), rng.randint(1, 3))):
            ps.append(from_vocab(a, c, "是" if rng.random() < 0.5 else "否"))
        if "enabled" not in attrs and rng.random() < 0.5:
            ps.append(from_vocab("enabled", c, "是"))
    elif kind == "modify":
        ps.append(ident)
        nm = from_vocab("name", c, "否")
        nm["example"] = "renamed-01"
        ps.append(nm)
        ps.append(from_vocab("description", c, removable=True))
        for a in rng.sample(attrs, min(len(attrs), rng.randint(0, 2))):
            ps.append(from_vocab(a, c, "否"))
    elif kind in ("op", "password"):
        if rng.random() < 0.3:
            ps.insert(0, from_vocab("clientToken", c, "是"))
        ps.append(ident)
        if kind == "password":
            ps.append(from_vocab("newPassword", c, "是"))
        elif rng.random() < 0.3:
            ps.append(opt("force"))
    elif kind == "bind":
        ps.append(ident)
        target = make_param("targetID", "String", "是", f"与{c}绑定的目标资源ID", "ins-3kxw8f2m")
        if id_name != "instanceID" and rng.random() < 0.5:
            target = make_param("instanceID", "String", "是", "云主机ID", "ins-3kxw8f2m")
        ps.append(target)
    elif kind == "batch":
        ids = id_name + "s" if not id_name.endswith("s") else id_name + "List"
        ps.append(make_param(ids, "Array of Strings", "是", f"{c}ID列表，单次最多50个",
                             json.dumps([ident["example"]]), flex=False))
    elif kind == "stat":
        if rng.random() < 0.6:
            ps += [from_vocab("startTime", c, "是"), from_vocab("endTime", c, "是")]
        if rng.random() < 0.3:
            ps.append(opt("projectID"))
    elif kind == "metric":
        ps.append(ident)
        ps += [from_vocab("startTime", c, "是"), from_vocab("endTime", c, "是"),
               from_vocab("period", c), from_vocab("metricNames", c)]
    elif kind == "resize":
        ps.insert(0, from_vocab("clientToken", c, "是"))
        ps.append(ident)
        ps.append(from_vocab(rng.choice(["flavorName", "size", "bandwidth"]), c, "是"))
        if rng.random() < 0.3:
            ps.append(from_vocab("payVoucherPrice", c, removable=True))
    elif kind == "renew":
        ps.insert(0, from_vocab("clientToken", c, "是"))
        ps.append(ident)
        ps += [from_vocab("cycleType", c, "是"), from_vocab("cycleCount", c, "是")]
        if rng.random() < 0.5:
            ps.append(from_vocab("payVoucherPrice", c, removable=True))
    elif kind == "price":
        ps += [from_vocab("resourceType", c, "是"), from_vocab("cycleType", c), from_vocab("cycleCount", c),
               from_vocab("count", c)]
        if "flavorName" in attrs:
            ps.append(from_vocab("flavorName", c))
    elif kind == "tag":
        ps.append(ident)
        if action.name.startswith("Remove"):
            ps.append(make_param("tagKeys", "Array of Strings", "是", "待删除的标签键列表", "[\"env\"]"))
        else:
            ps.append(from_vocab("labels", c, "是"))
    elif kind == "export":
        ps.append(from_vocab("fileFormat", c))
        if rng.random() < 0.5:
            ps += [from_vocab("startTime", c), from_vocab("endTime", c)]
    return dedupe(ps)


def dedupe(params):
    seen, out = set(), []
    for p in params:
        if p["name"] not in seen:
            seen.add(p["name"])
            out.append(p)
    return out


# Optional parameters that fit an action of a kind; product attributes are
# added for create and modify.
EXTRA_PARAMS = {
    "list": ["sortKey", "sortOrder", "keyword", "projectID", "azName", "status", "queryContent"],
    "create": ["projectID", "azName", "dryRun", "labels", "remark"],
    "modify": ["remark", "labels", "dryRun"],
}
EXTRA_PARAMS_OTHER = ["dryRun", "projectID", "remark"]
# Parameters that are optional by their nature.
ALWAYS_OPTIONAL = {"description", "pageNo", "pageSize", "remark", "dryRun", "sortKey", "sortOrder",
                   "queryContent", "keyword", "force", "status"}


def extra_params(action):
    names = list(EXTRA_PARAMS.get(action.kind, EXTRA_PARAMS_OTHER))
    if action.kind in ("create", "modify"):
        names += V.PRODUCT_ATTRS[action.product["code"]]
    return names


# ------------------------------------------------------------ doc plans ---

class DocPlan:
    def __init__(self):
        self.query = []          # top-level query parameters
        self.body = []           # top-level body parameters
        self.tables = []         # child tables: {"title", "rows"}
        self.query_mode = ""     # "root", "noroot", "empty-list", ""
        self.body_mode = ""      # "root", ""
        self.res_mode = "object"  # "object", "text", ""


def struct_titles(name):
    out = [name]
    for f in V.STRUCTS[name][2]:
        if f[0] == "->":
            out += struct_titles(f[1])
    return out


def struct_nested_links(name):
    n = 0
    for f in V.STRUCTS[name][2]:
        if f[0] == "->":
            n += 1 + struct_nested_links(f[1])
    return n


def struct_depth(name):
    d = 1
    for f in V.STRUCTS[name][2]:
        if f[0] == "->":
            d = max(d, 1 + struct_depth(f[1]))
    return d


def struct_rows(name):
    rows = []
    for f in V.STRUCTS[name][2]:
        if f[0] == "->":
            typ, desc, _ = V.STRUCTS[f[1]]
            rows.append(make_param(f[1], typ, f[2], desc, "", flex=False, link=f[1]))
        else:
            fname, typ, req, desc, example = f
            rows.append(make_param(fname, typ, req, desc, example, removable=(req == "否")))
    return rows


def add_struct_tables(plan, name, title=None):
    """Adds the child table of a struct and of everything it links to."""
    plan.tables.append({"title": title if title is not None else "表 " + name, "rows": struct_rows(name)})
    for f in V.STRUCTS[name][2]:
        if f[0] == "->":
            add_struct_tables(plan, f[1])


def plan_shapes(actions, rng):
    by_key = {a.key: a for a in actions}
    gets = [a for a in actions if a.method == "GET"]
    posts = [a for a in actions if a.method == "POST"]
    shape = {}
    for key in PARAMLESS:
        shape[key] = "none"
    rest_get = [a for a in gets if a.key not in shape]
    rng.shuffle(rest_get)
    body_get = [a for a in rest_get if a.kind in ("list", "stat", "metric")][:GET_BODY_ONLY]
    for a in body_get:
        shape[a.key] = "body"
    for a in rest_get:
        shape.setdefault(a.key, "query")
    rest_post = list(posts)
    rng.shuffle(rest_post)
    query_post = [a for a in rest_post if a.kind in ("delete", "op")][:POST_QUERY_ONLY]
    for a in query_post:
        shape[a.key] = "query"
    both = [a for a in rest_post if a.kind == "modify" and a.key not in shape][0]
    shape[both.key] = "both"
    for a in rest_post:
        shape.setdefault(a.key, "body")
    for key in PARAMLESS:
        if key not in by_key or by_key[key].method != "GET":
            raise SystemExit(f"paramless action {key} missing or not GET")
    tally = {}
    for a in actions:
        tally[(a.method, shape[a.key])] = tally.get((a.method, shape[a.key]), 0) + 1
    want = {("GET", "query"): GET_QUERY_ONLY, ("GET", "none"): GET_NONE, ("GET", "body"): GET_BODY_ONLY,
            ("POST", "query"): POST_QUERY_ONLY, ("POST", "both"): POST_BOTH}
    want[("POST", "body")] = ACTIONS_TOTAL - GET_TOTAL - POST_QUERY_ONLY - POST_BOTH
    if tally != want:
        raise SystemExit(f"section shapes {tally} differ from {want}")
    return shape


def plan_docs(actions):
    rng = rng_for("docs")
    shape = plan_shapes(actions, rng)
    for a in actions:
        plan = DocPlan()
        s = shape[a.key]
        params = [] if s == "none" else params_for(a, rng)
        if s == "query":
            plan.query = params
        elif s == "body":
            plan.body = params
        elif s == "both":
            plan.query, plan.body = params[:1], params[1:]
        a.doc = plan
    body_docs = [a for a in actions if a.doc.body]
    query_docs = [a for a in actions if a.doc.query]
    # Query section shapes.
    noroot = rng.sample([a for a in query_docs if a.method == "GET"], QUERY_WITHOUT_ROOT)
    for a in query_docs:
        a.doc.query_mode = "root"
    for a in noroot:
        a.doc.query_mode = "noroot"
    no_query = [a for a in actions if not a.doc.query]
    for a in rng.sample(no_query, QUERY_EMPTY_LISTS):
        a.doc.query_mode = "empty-list"
    for a in body_docs:
        a.doc.body_mode = "root"
    assign_structs(actions, body_docs, rng)
    for a in rng.sample(noroot, QUERY_DANGLING_LINKS):
        typ, desc, _ = V.STRUCTS["filters"]
        a.doc.query.append(make_param("filters", typ, "否", desc, "", flex=False, link="filters"))
    adjust_top_level(actions, rng)
    adjust_child_rows(actions, rng)
    adjust_required(actions, rng)
    place_backquote(actions)
    assign_examples(actions, rng)


def struct_options(action):
    code = action.product["code"]
    opts = V.STRUCTS_BY_PRODUCT[code] + [g for g in V.GENERIC_STRUCTS if g not in V.STRUCTS_BY_PRODUCT[code]]
    return opts


def fits(plan, name):
    names = {p["name"] for p in plan.query + plan.body}
    titles = set(t["title"].removeprefix("表 ") for t in plan.tables)
    return name not in names and not (set(struct_titles(name)) & titles)


def assign_structs(actions, body_docs, rng):
    """Top-level parameters with members: 201 in 142 documents, 57 links
    below them, nesting three levels deep in a few."""
    weights = {"create": 8, "modify": 3, "tag": 2}
    pool = [a for a in body_docs if a.key not in PARAMLESS]
    forced = [a for a in pool if a.key in DEEP_DOCS or a.key in FEATURED]
    chosen = list(forced)
    rest = [a for a in pool if a not in chosen]
    while len(chosen) < DOCS_WITH_MEMBERS:
        total = sum(weights.get(a.kind, 1) for a in rest)
        r = rng.random() * total
        for i, a in enumerate(rest):
            r -= weights.get(a.kind, 1)
            if r < 0:
                chosen.append(rest.pop(i))
                break
    slots = {a.key: len(FEATURED.get(a.key, [None])) for a in chosen}
    extra = TOP_LEVEL_LINKS - sum(slots.values())
    creates = [a for a in chosen if a.kind == "create"]
    while extra:
        a = rng.choice(creates)
        if slots[a.key] < 3 and a.key not in FEATURED:
            slots[a.key] += 1
            extra -= 1
    uses = []  # [action, struct name, fixed]
    for a in chosen:
        plan = a.doc
        for i in range(slots[a.key]):
            fixed = a.key in FEATURED or (i == 0 and a.key in DEEP_DOCS)
            if a.key in FEATURED:
                name = FEATURED[a.key][i]
            elif i == 0 and a.key in DEEP_DOCS:
                name = DEEP_DOCS[a.key]
            else:
                opts = [o for o in struct_options(a) if fits(plan, o) and struct_depth(o) < 3]
                name = rng.choice(opts)
            attach_struct(a, name, rng)
            uses.append([a, name, fixed])
    balance_nested(uses, rng)
    # Links whose table title carries a trailing blank, in documents without
    # other members.
    others = [a for a in body_docs if a not in chosen and a.key not in PARAMLESS]
    for a in rng.sample(others, BLANK_TITLE_LINKS):
        opts = [o for o in struct_options(a) if fits(a.doc, o) and struct_nested_links(o) == 0]
        name = rng.choice(opts)
        attach_struct(a, name, rng, title="表 " + name + " ")
    # Two child tables are titled by their bare name.
    flat = [(a, n) for a, n, _ in uses if struct_nested_links(n) == 0]
    for a, n in rng.sample(flat, PLAIN_TITLES):
        for t in a.doc.tables:
            if t["title"] == "表 " + n:
                t["title"] = n
                break


def attach_struct(action, name, rng, title=None):
    typ, desc, _ = V.STRUCTS[name]
    req = "是" if action.kind == "create" and rng.random() < 0.5 else "否"
    action.doc.body.append(make_param(name, typ, req, desc, "", link=name))
    add_struct_tables(action.doc, name, title)


def detach_struct(action, name):
    plan = action.doc
    plan.body = [p for p in plan.body if p["name"] != name]
    drop = set(struct_titles(name))
    plan.tables = [t for t in plan.tables if t["title"].removeprefix("表 ") not in drop]


def balance_nested(uses, rng):
    total = sum(struct_nested_links(n) for _, n, _ in uses)
    order = list(range(len(uses)))
    guard = 0
    while total != NESTED_LINKS:
        guard += 1
        if guard > 100000:
            raise SystemExit("cannot balance nested links")
        i = rng.choice(order)
        a, old, fixed = uses[i]
        if fixed:
            continue
        detach_struct(a, old)
        opts = [o for o in struct_options(a) if fits(a.doc, o) and struct_depth(o) < 3]
        delta = NESTED_LINKS - total
        step = lambda o: struct_nested_links(o) - struct_nested_links(old)  # noqa: E731
        good = [o for o in opts if step(o) * delta > 0 and abs(step(o)) <= abs(delta)]
        new = rng.choice(good) if good else old
        attach_struct(a, new, rng)
        uses[i][1] = new
        total += struct_nested_links(new) - struct_nested_links(old)


def adjust_top_level(actions, rng):
    total = sum(len(a.doc.query) + len(a.doc.body) for a in actions)
    with_params = [a for a in actions if a.doc.query or a.doc.body]
    growable = [a for a in with_params if a.kind in ("list", "create", "modify")]
    while total != TOP_LEVEL_PARAMS:
        a = rng.choice(growable if total < TOP_LEVEL_PARAMS else with_params)
        section = a.doc.body if a.doc.body else a.doc.query
        c, _ = action_subject(a)
        if total < TOP_LEVEL_PARAMS:
            names = {p["name"] for p in a.doc.query + a.doc.body}
            names |= {t["title"].removeprefix("表 ").strip() for t in a.doc.tables}
            free = [n for n in extra_params(a) if n not in names]
            if not free:
                continue
            section.append(from_vocab(rng.choice(free), c, removable=True))
            total += 1
        else:
            gone = [p for p in section if p["removable"] and not p["link"]]
            if not gone or len(section) < 3:
                continue
            section.remove(rng.choice(gone))
            total -= 1


def adjust_child_rows(actions, rng):
    tables = [t for a in actions for t in a.doc.tables]
    total = sum(len(t["rows"]) for t in tables)
    if total < CHILD_ROWS:
        raise SystemExit(f"only {total} child rows available")
    while total > CHILD_ROWS:
        t = rng.choice(tables)
        gone = [r for r in t["rows"] if r["removable"]]
        if not gone or len(t["rows"]) <= 2:
            continue
        t["rows"].remove(rng.choice(gone))
        total -= 1


def all_rows(actions):
    for a in actions:
        yield from a.doc.query
        yield from a.doc.body
        for t in a.doc.tables:
            yield from t["rows"]


def adjust_required(actions, rng):
    rows = list(all_rows(actions))
    total = sum(r["req"] == "是" for r in rows)
    flex = [r for r in rows if r["flex"]]
    rng.shuffle(flex)
    for r in flex:
        if total == REQUIRED_ROWS:
            break
        if total < REQUIRED_ROWS and r["req"] == "否":
            r["req"] = "是"
            total += 1
        elif total > REQUIRED_ROWS and r["req"] == "是":
            r["req"] = "否"
            total -= 1
    if total != REQUIRED_ROWS:
        raise SystemExit("cannot reach the required-row total")


def place_backquote(actions):
    a = next(a for a in actions if a.key == BACKQUOTE_DOC)
    p = next(p for p in a.doc.query + a.doc.body if p["name"] == "flavorName")
    p["desc"] = "云主机规格名称，取值范围见`DescribeFlavors`接口返回的flavorName"


def assign_examples(actions, rng):
    order = list(actions)
    rng.shuffle(order)
    for i, a in enumerate(order):
        if i < EMPTY_EXAMPLES:
            a.doc.res_mode = ""
        elif i < EMPTY_EXAMPLES + OBJECT_EXAMPLES:
            a.doc.res_mode = "object"
        else:
            a.doc.res_mode = "text"
    largest = next(a for a in actions if a.key == LARGEST_DOC)
    if largest.doc.res_mode != "object":
        swap = next(a for a in order if a.doc.res_mode == "object" and a is not largest)
        swap.doc.res_mode, largest.doc.res_mode = largest.doc.res_mode, "object"


# ------------------------------------------------------------- responses ---

def typed(typ, example):
    if typ in ("Integer", "Long"):
        return int(example)
    if typ in ("Float", "Double"):
        return float(example)
    if typ == "Boolean":
        return example == "true"
    if typ in ("Array of Strings", "Array of Integers", "Map of String", "Array of Objects", "Object"):
        return json.loads(example)
    return example


def item_fields(action, rng):
    c, id_name = action_subject(action)
    fields = [(id_name, "String", f"{c}ID", id_example(rng, id_name)),
              ("name", "String", f"{c}名称", "demo-01"),
              ("status", "String", f"{c}状态", "running"),
              ("createTime", "String", "创建时间，格式为yyyy-MM-dd HH:mm:ss", "2024-05-18 09:30:00")]
    used = {f[0] for f in fields}
    for f in rng.sample(V.FIELDS, rng.randint(2, 8)):
        if f[0] not in used:
            used.add(f[0])
            fields.append(f)
    return fields


RES_BASE = [
    ("statusCode", "Integer", "返回状态码，800表示成功，900表示失败", "800"),
    ("errorCode", "String", "业务细分码，为product.module.code三段式码，请求成功时为空", ""),
    ("error", "String", "错误码，为product.module.code三段式大驼峰码，请求成功时为空", ""),
    ("message", "String", "英文描述信息", "success"),
    ("description", "String", "中文描述信息", "成功"),
    ("returnObj", "Object", "返回参数", ""),
]


STAT_FIELDS = {
    "stat": ["quotaLimit", "quotaUsed", "totalCount", "usageRate", "requestCount", "trafficBytes",
             "hitRate", "value", "unit", "timestamp", "period", "usedSize", "totalSize", "objectCount"],
    "metric": ["metricName", "value", "unit", "timestamp", "period", "resourceID", "threshold"],
    "price": ["price", "discountPrice", "currency", "cycleType", "cycleCount", "flavorName"],
}


def response_for(action, rng):
    """Response-field rows, the object example and the prefix under which
    filler rows go."""
    c, id_name = action_subject(action)
    # Actions without parameters answer with the short envelope.
    rows = [r for r in RES_BASE if r[0] not in ("errorCode", "error")] if action.key in PARAMLESS else list(RES_BASE)
    kind = action.kind
    if kind == "list":
        items = item_fields(action, rng)
        rows += [("returnObj.currentCount", "Integer", "当前页记录数", "1"),
                 ("returnObj.totalCount", "Integer", "总记录数", "1"),
                 ("returnObj.totalPage", "Integer", "总页数", "1"),
                 ("returnObj.results", "Array of Objects", f"{c}列表", "")]
        rows += [("returnObj.results." + n, t, d, e) for n, t, d, e in items]
        obj = {"currentCount": 1, "totalCount": 1, "totalPage": 1,
               "results": [{n: typed(t, e) for n, t, d, e in items}]}
        prefix = "returnObj.results."
    elif kind in ("show", "metric", "stat", "price"):
        if kind == "show":
            items = item_fields(action, rng)
        else:
            pool = [f for f in V.FIELDS if f[0] in STAT_FIELDS[kind]]
            count = 2 if action.key in PARAMLESS else rng.randint(3, min(7, len(pool)))
            items = rng.sample(pool, count)
        rows += [("returnObj." + n, t, d, e) for n, t, d, e in items]
        obj = {n: typed(t, e) for n, t, d, e in items}
        prefix = "returnObj."
    elif kind == "create":
        items = [(id_name, "String", f"{c}ID", id_example(rng, id_name))]
        if rng.random() < 0.5:
            items.append(("masterOrderID", "String", "订单ID", "b4d8f1c2e7a94f3b"))
        if rng.random() < 0.5:
            items.append(("jobID", "String", "异步任务ID，可通过查询异步任务接口获取结果", "job-2f7d9c1e"))
        rows += [("returnObj." + n, t, d, e) for n, t, d, e in items]
        obj = {n: typed(t, e) for n, t, d, e in items}
        prefix = "returnObj."
    else:
        items = []
        if rng.random() < 0.6:
            items.append(("jobID", "String", "异步任务ID，可通过查询异步任务接口获取结果", "job-2f7d9c1e"))
        if rng.random() < 0.4:
            items.append((id_name, "String", f"{c}ID", id_example(rng, id_name)))
        rows += [("returnObj." + n, t, d, e) for n, t, d, e in items]
        obj = {n: typed(t, e) for n, t, d, e in items}
        prefix = "returnObj."
    example = {"statusCode": 800, "error": "", "message": "success", "description": "成功",
               "errorCode": "", "returnObj": obj}
    if rng.random() < 0.2:
        example = {"statusCode": 800, "requestId": id_example(rng, "requestID").replace("-", ""),
                   "message": "success", "description": "成功", "returnObj": obj}
    return rows, example, prefix


PROSE = [
    "请求成功时，返回的statusCode为800，returnObj中包含{c}的相关信息；请求失败时，statusCode为900，可根据errorCode与description字段排查失败原因。",
    "成功返回示例：\nstatusCode: 800\nmessage: success\ndescription: 成功\nreturnObj: 见响应参数说明",
    "返回结果说明：\n1. statusCode为800表示{n}请求成功；\n2. statusCode为900表示请求失败，message给出英文原因，description给出中文原因；\n3. returnObj的字段含义见响应参数表。",
    "调用成功后返回HTTP状态码200，响应体为JSON格式，其中statusCode为800。\n若参数校验失败，返回statusCode为900，errorCode为Openapi.Parameter.Error。",
]
PROSE_BY_KIND = {
    "list": [
        "本接口分页返回{c}列表，results中的每一项为一个{c}的信息，totalCount为符合条件的记录总数。\n如需获取全部数据，请结合pageNo与pageSize逐页查询。",
        "查询成功时returnObj.results为{c}列表；没有符合条件的{c}时，results为空列表，totalCount为0。",
    ],
    "show": [
        "本接口返回{c}的详细信息，字段含义见响应参数表。{c}不存在时返回statusCode为900，errorCode为Openapi.Resource.NotFound。",
    ],
    "create": [
        "请求成功后返回新建{c}的ID；包年包月资源同时返回订单ID，可用于查询订单状态。\n{c}创建为异步过程，请通过查询接口确认状态变为可用后再使用。",
        "{n}为异步接口，调用成功仅表示请求已受理。\n请使用返回结果中的jobID调用查询异步任务接口获取执行结果。",
    ],
}
PROSE_OTHER = [
    "{n}为异步接口，调用成功仅表示请求已受理。\n请使用返回结果中的jobID调用查询异步任务接口获取执行结果。",
    "{n}成功时无业务数据返回，仅返回statusCode、message与description字段。",
]


def text_example(action, example, rng):
    c, _ = action_subject(action)
    if rng.random() < 0.15:
        return json.dumps(example, ensure_ascii=False)
    pool = PROSE + PROSE_BY_KIND.get(action.kind, PROSE_OTHER)
    return rng.choice(pool).replace("{c}", c).replace("{n}", action.cname)


# ------------------------------------------------------------- rendering ---

def param_row(p):
    return {"support_auto_recovery": p["name"], "isRequir": p["req"], "paramType": p["type"],
            "describe": p["desc"], "example": p["example"], "lowerObject": p["link"]}


def res_row(r):
    name, typ, desc, example = r
    return {"support_auto_recovery": name, "paramType": typ, "describe": desc,
            "example": example, "lowerObject": ""}


def table(title, thead, rows, root):
    t = {}
    if root:
        t["isRootNode"] = "是"
    t["title"] = title
    t["thead"] = thead
    t["tbody"] = rows
    return {"table": t}


def request_example(action, plan):
    if plan.body:
        body = {p["name"]: example_value(p, plan) for p in plan.body if p["req"] == "是" or p["example"]}
        return dumps(body)
    if plan.query:
        pairs = [f"{p['name']}={p['example']}" for p in plan.query if p["example"] and not p["type"].startswith(("Array", "Map"))]
        return action.method + " " + action.uri + ("?" + "&".join(pairs) if pairs else "")
    return ""


def example_value(p, plan, depth=0):
    if p["link"]:
        rows = next((t["rows"] for t in plan.tables if t["title"] == "表 " + p["link"]), [])
        member = {r["name"]: example_value(r, plan, depth + 1) for r in rows if depth < 4}
        return [member] if p["type"].startswith("Array") else member
    try:
        return typed(p["type"], p["example"])
    except ValueError:
        return p["example"]


def build_doc(action, rng):
    plan = action.doc
    if plan.query_mode == "root":
        query = [table("query参数", PARAM_THEAD, [param_row(p) for p in plan.query], True)]
    elif plan.query_mode == "noroot":
        query = [table("请求参数", PARAM_THEAD, [param_row(p) for p in plan.query], False)]
    elif plan.query_mode == "empty-list":
        query = []
    else:
        query = ""
    if plan.body_mode == "root":
        body = [table("body参数", PARAM_THEAD, [param_row(p) for p in plan.body], True)]
        body += [table(t["title"], PARAM_THEAD, [param_row(p) for p in t["rows"]], False) for t in plan.tables]
    else:
        body = ""
    rows, example, prefix = response_for(action, rng)
    if plan.res_mode == "object":
        res_example = example
    elif plan.res_mode == "text":
        res_example = text_example(action, example, rng)
    else:
        res_example = ""
    enum = ""
    if any(r[0].endswith(".status") for r in rows) and rng.random() < 0.7:
        values = rng.sample(STATUS_VALUES, rng.randint(3, 8))
        enum = [table("status取值说明", ENUM_THEAD, [{"value": v, "describe": d} for v, d in values], False)]
    doc = {
        "cname": action.cname,
        "uri": action.uri,
        "method": action.method,
        "queryParamExplain": query,
        "headerParamExplain": "",
        "bodyParamExplain": body,
        "resParamExplain": [table("响应参数", RESPONSE_THEAD, [res_row(r) for r in rows], True)],
        "resExample": res_example,
        "enumParamExplain": enum,
        "reqExample": request_example(action, plan),
    }
    return doc, prefix


class Filler:
    """Description clauses that lengthen a text by an exact number of bytes."""

    def __init__(self):
        self.clauses = ["，" + c for c in V.CLAUSES]
        sums = 1  # bit n set: some set of distinct clauses has n bytes
        for c in self.clauses:
            sums |= sums << nbytes(c)
        self.sums = sums

    def text(self, n, rng):
        """Distinct clauses of n bytes in all, or None."""
        if n < 0 or not (self.sums >> n) & 1:
            return None
        order = list(self.clauses)
        rng.shuffle(order)
        steps = [1]
        for c in order:
            steps.append(steps[-1] | steps[-1] << nbytes(c))
        picked = []
        for k in range(len(order) - 1, -1, -1):
            if not (steps[k] >> n) & 1:
                picked.append(order[k])
                n -= nbytes(order[k])
        return "".join(reversed(picked))


_quoted_sizes = {}


def quoted_size(text):
    size = _quoted_sizes.get(text)
    if size is None:
        size = _quoted_sizes[text] = nbytes(_quote(text))
    return size


def row_bytes(row):
    """Bytes that appending row to a tbody of resParamExplain adds to the
    document: the row stands ten blanks in, its keys twelve."""
    return 24 + 16 * len(row) + sum(quoted_size(k) + quoted_size(v) for k, v in row.items())


FINAL_ZONE = 400  # bytes left for the exact fit after whole rows


def pad_doc(doc, prefix, target, filler, rng):
    """Grows the response-field table with rows until the document is exactly
    target bytes long."""
    size = nbytes(dumps(doc))
    tbody = doc["resParamExplain"][0]["table"]["tbody"]
    used = {r["support_auto_recovery"] for r in tbody}
    groups = list(V.RESPONSE_GROUPS)
    rng.shuffle(groups)

    def field_row(group, gname, field):
        name, typ, desc, example = field
        return {"support_auto_recovery": prefix + group + name, "paramType": typ,
                "describe": desc if not group else f"{gname}中的{desc}", "example": example,
                "lowerObject": ""}

    def group_row(group, gname):
        return {"support_auto_recovery": prefix + group[:-1], "paramType": "Object",
                "describe": gname, "example": "", "lowerObject": ""}

    def add(rows):
        nonlocal size
        for r in rows:
            tbody.append(r)
            used.add(r["support_auto_recovery"])
            size += row_bytes(r)

    opened = [("", "")]
    for group, gname in groups:
        for field in V.FIELDS:
            row = field_row(group, gname, field)
            if row["support_auto_recovery"] in used:
                continue
            rows = [row]
            if group and prefix + group[:-1] not in used:
                rows.insert(0, group_row(group, gname))
            if target - size - sum(row_bytes(r) for r in rows) < FINAL_ZONE:
                break
            add(rows)
            if (group, gname) not in opened:
                opened.append((group, gname))
        else:
            continue
        break
    need = target - size
    if need < 0:
        raise SystemExit(f"{doc['uri']}: natural size exceeds target by {-need}")
    fit_exactly(need, tbody, opened, field_row, used, add, filler, rng)
    got = nbytes(dumps(doc))
    if got != target:
        raise SystemExit(f"{doc['uri']}: padded to {got}, wanted {target}")


def fit_exactly(need, tbody, opened, field_row, used, add, filler, rng):
    """Fills need bytes with up to two further rows, one of which may carry
    extra clauses in its description; a small remainder lengthens the last
    row's description alone."""
    if need == 0:
        return
    spare = []
    width = len(V.FIELDS)
    for k in rng.sample(range(len(opened) * width), min(150, len(opened) * width)):
        group, gname = opened[k // width]
        row = field_row(group, gname, V.FIELDS[k % width])
        if row["support_auto_recovery"] not in used:
            spare.append(row)
    sized = {}
    for i, r in enumerate(spare):
        sized.setdefault(row_bytes(r), []).append(i)

    def single(n, taken):
        return next((i for i in sized.get(n, []) if i not in taken), None)

    def finish(idx, extra):
        rows = [spare[i] for i in idx]
        rows[-1]["describe"] += extra
        add(rows)

    i = single(need, ())
    if i is not None:
        return finish([i], "")
    for a in range(min(len(spare), 80)):
        j = single(need - row_bytes(spare[a]), (a,))
        if j is not None:
            return finish([a, j], "")
    for a in range(min(len(spare), 80)):
        rest = need - row_bytes(spare[a])
        if 0 < rest <= 300:
            text = filler.text(rest, rng)
            if text is not None:
                return finish([a], text)
    text = filler.text(need, rng)
    if text is None:
        raise SystemExit(f"cannot fill {need} bytes exactly")
    tbody[-1]["describe"] += text


def doc_file_name(method, uri):
    path = uri[1:] if uri.startswith("/") else uri
    return method + "#" + path.replace("/", "#") + ".json"


def assign_targets(actions, natural):
    rng = rng_for("sizes")
    floor = FINAL_ZONE + 200
    largest = next(a for a in actions if a.key == LARGEST_DOC)
    smallest = min((a for a in actions if a is not largest), key=lambda a: (natural[a.key], a.key))
    if natural[smallest.key] + 40 > DOC_MIN_BYTES:
        raise SystemExit(f"smallest document is already {natural[smallest.key]} bytes")
    targets = {largest.key: DOC_MAX_BYTES, smallest.key: DOC_MIN_BYTES}
    others = [a for a in actions if a.key not in targets]
    low = {a.key: max(natural[a.key] + floor, DOC_MIN_BYTES + 200) for a in others}
    budget = DOCS_BYTES - DOC_MAX_BYTES - DOC_MIN_BYTES - sum(low.values())
    if budget < 0:
        raise SystemExit(f"natural documents exceed the total by {-budget}")
    weight = {}
    for a in others:
        w = 0.2 + (1.0 - rng.random()) ** -0.55
        if a.kind in ("list", "show"):
            w *= 2.5
        if a.kind == "create":
            w *= 1.8
        weight[a.key] = w
    cap = 80000
    share = {}
    free = list(others)
    remaining = budget
    while True:
        total_w = sum(weight[a.key] for a in free)
        over = [a for a in free if low[a.key] + remaining * weight[a.key] / total_w > cap]
        if not over:
            break
        for a in over:
            share[a.key] = cap - low[a.key]
            remaining -= share[a.key]
            free.remove(a)
    total_w = sum(weight[a.key] for a in free)
    for a in free:
        share[a.key] = int(remaining * weight[a.key] / total_w)
    rest = budget - sum(share.values())
    for a in free[:rest]:
        share[a.key] += 1
    for a in others:
        targets[a.key] = low[a.key] + share[a.key]
    assert sum(targets.values()) == DOCS_BYTES
    return targets


def render_docs(actions):
    rng = rng_for("render")
    filler = Filler()
    built = {}
    natural = {}
    for a in actions:
        doc, prefix = build_doc(a, rng)
        built[a.key] = (doc, prefix)
        natural[a.key] = nbytes(dumps(doc))
    targets = assign_targets(actions, natural)
    out = {}
    pad_rng = rng_for("padding")
    for a in actions:
        doc, prefix = built[a.key]
        pad_doc(doc, prefix, targets[a.key], filler, pad_rng)
        out[a.key] = dumps(doc)
    return out


# ------------------------------------------------------------- the index ---

def build_index(products):
    index = {}
    for p in sorted(products, key=lambda p: p["code"]):
        acts = {}
        for a in p["actions"]:
            entry = {"method": a.method, "uri": a.uri}
            if a.endpoint:
                entry["endpoint"] = a.endpoint
            acts[a.name] = entry
        index[p["code"]] = {"name": p["name"], "endpoint": p["endpoint"], "actions": acts}
    return index


def build_csv(products):
    lines = ["产品\t产品中文名\tAction名\tHTTP Method\tURI"]
    for p in sorted(products, key=lambda p: p["code"]):
        for a in p["actions"]:
            lines.append("\t".join([p["code"], p["name"], a.name, a.method, a.uri]))
    return "\n".join(lines)


def build_server_codes(products):
    codes = set()
    for p in products:
        for a in p["actions"]:
            codes.add(a.service_code())
    return "".join(c + "\n" for c in sorted(codes))


def build_unregistered(products, target_bytes):
    rng = rng_for("unregistered")
    taken = {(p["code"], a.method, a.uri) for p in products for a in p["actions"]}
    counts = [8, 14, 11, 17, 9] + [0] * 7
    rest = UNREGISTERED_ENTRIES - sum(counts)
    weights = [rng.random() + 0.5 for _ in range(7)]
    for i in range(7):
        counts[5 + i] = int(rest * weights[i] / sum(weights))
    counts[5] += UNREGISTERED_ENTRIES - sum(counts)
    entries = []
    for (code, word, version, prefix), n in zip(V.UNREGISTERED, counts):
        base = "/" + version + "/" + prefix
        combos = [(o, v) for o in V.UNREGISTERED_OBJECTS for v in V.UNREGISTERED_VERBS]
        rng.shuffle(combos)
        made = 0
        for (ocn, oseg), (vcn, method, vseg) in combos:
            if made == n:
                break
            uri = f"{base}/{oseg}/{vseg}"
            if (code, method, uri) in taken:
                continue
            taken.add((code, method, uri))
            stamp = "%04d-%02d-%02d %02d:%02d:%02d" % (
                rng.choice([2022, 2023, 2024]), rng.randint(1, 12), rng.randint(1, 28),
                rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59))
            entries.append({"code": code, "verb": vcn, "obj": ocn, "word": word, "use_word": rng.random() < 0.5,
                            "method": method, "base": base, "oseg": oseg, "vseg": vseg, "plural": False,
                            "time": stamp, "one_byte_plural": plural_word(oseg) == oseg + "s"})
            made += 1
        if made != n:
            raise SystemExit(f"not enough unregistered entries for {code}")

    def render():
        out = {}
        for e in entries:
            obj = (e["word"] + e["obj"]) if e["use_word"] else e["obj"]
            cname = e["verb"].replace("{o}", obj) if "{o}" in e["verb"] else e["verb"] + obj
            uri = f"{e['base']}/{plural_word(e['oseg']) if e['plural'] else e['oseg']}/{e['vseg']}"
            out.setdefault(e["code"], []).append(
                {"cname": cname, "method": e["method"], "uri": uri, "createTime": e["time"]})
        return dumps({k: out[k] for k in sorted(out)})

    # Grow or shrink display names by their product word, then finish with
    # plural path segments, one byte each.
    order = list(range(len(entries)))
    rng.shuffle(order)
    diff = target_bytes - nbytes(render())
    pluralisable = [i for i in order if entries[i]["one_byte_plural"]]
    fine = len(pluralisable) // 2
    for i in order:
        e = entries[i]
        step = nbytes(e["word"])
        if diff > fine and not e["use_word"]:
            e["use_word"] = True
            diff -= step
        elif diff < 0 and e["use_word"]:
            e["use_word"] = False
            diff += step
    if not 0 <= diff <= len(pluralisable):
        raise SystemExit(f"cannot size unregistered_actions.json (off by {diff})")
    for i in pluralisable[:diff]:
        entries[i]["plural"] = True
    text = render()
    if nbytes(text) != target_bytes:
        raise SystemExit("unregistered_actions.json missed its size")
    routes = [(e["code"], e["method"], e["base"], e["oseg"], e["plural"], e["vseg"]) for e in entries]
    if len(set(routes)) != len(routes):
        raise SystemExit("unregistered_actions.json repeats an API")
    return text


# ----------------------------------------------------------------- write ---

def generate():
    products = [dict(p) for p in V.PRODUCTS]
    select_actions(products)
    tune_index(products)
    actions = [a for p in products for a in p["actions"]]
    plan_docs(actions)
    docs = render_docs(actions)
    files = {}
    files["action.json"] = dumps(build_index(products))
    files["action.csv"] = build_csv(products)
    files["server_codes"] = build_server_codes(products)
    for a in actions:
        files[a.product["code"] + "/" + doc_file_name(a.method, a.uri)] = docs[a.key]
    used = sum(nbytes(t) for t in files.values())
    files["unregistered_actions.json"] = build_unregistered(products, TREE_BYTES - used)
    return files


def scale_tree(files, copies):
    """The catalogue with every product present `copies` times: copy k > 0 is
    the product under the code <code><k> and the name <name><k>, with the same
    actions and documents. Only benchmarks use it, so the unregistered list
    and the service codes stay as they are."""
    index = json.loads(files["action.json"])
    scaled = dict(files)
    new_index = {}
    for code, entry in index.items():
        for k in range(copies):
            suffix = str(k) if k > 0 else ""
            new_index[code + suffix] = dict(entry, name=entry["name"] + suffix)
            if k == 0:
                continue
            for rel, text in files.items():
                if rel.startswith(code + "/"):
                    scaled[code + suffix + rel[len(code):]] = text
    new_index = {code: new_index[code] for code in sorted(new_index)}
    scaled["action.json"] = dumps(new_index)
    lines = ["产品\t产品中文名\tAction名\tHTTP Method\tURI"]
    for code, entry in new_index.items():
        for name, action in entry["actions"].items():
            lines.append("\t".join([code, entry["name"], name, action["method"], action["uri"]]))
    scaled["action.csv"] = "\n".join(lines)
    return scaled


def write_tree(files, out):
    if os.path.isdir(out):
        entries = os.listdir(out)
        if entries and "action.json" not in entries:
            raise SystemExit(f"{out} is not empty and holds no catalogue; refusing to clear it")
        for entry in sorted(entries):
            path = os.path.join(out, entry)
            if os.path.isdir(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
    os.makedirs(out, exist_ok=True)
    for rel in sorted(files):
        path = os.path.join(out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(files[rel].encode("utf-8"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(os.path.dirname(here), "api"),
                        help="directory to (re)write; its previous content is removed")
    parser.add_argument("--scale", type=int, default=1, metavar="N",
                        help="write every product N times under new codes (benchmarks only)")
    args = parser.parse_args()
    if args.scale < 1:
        parser.error("--scale must be at least 1")
    files = generate()
    if args.scale > 1:
        files = scale_tree(files, args.scale)
    write_tree(files, args.out)


if __name__ == "__main__":
    main()
