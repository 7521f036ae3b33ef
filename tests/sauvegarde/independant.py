#!/usr/bin/env python3
"""A second, independent implementation of the backup file, used to check the
program from outside: it builds documents the program must restore, and it
checks and opens documents the program wrote. Python standard library plus the
`cryptography` package (Debian: python3-cryptography).

  independant.py construire DONNEES.json SORTIE.json [--mot-de-passe M] [--cree-le ISO] [--produit ID NOM]
      DONNEES.json holds the key -> text map to carry.
  independant.py verifier SAUVEGARDE.json [--mot-de-passe M]
      Prints {"tables", "enregistrements", "produit", "creeLe", "donnees"} as JSON,
      or the French reason on stderr and exit status 1.
  independant.py controle DONNEES.json
      Prints the digest of the map, keys in ascending order.
"""
import argparse
import base64
import datetime
import hashlib
import json
import os
import sys

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

ITERATIONS = 310000
TAILLE_MAX = 400000000  # the bound of the program (TAILLE_MAX_SAUVEGARDE)
ECHAPPEMENTS = {'"': '\\"', '\\': '\\\\', '\b': '\\b', '\t': '\\t', '\n': '\\n', '\f': '\\f', '\r': '\\r'}


class Refus(Exception):
    pass


# ---- compact JSON with the minimal escaping, written by hand --------------
def texte(s):
    morceaux = ['"']
    for c in s:
        if c in ECHAPPEMENTS:
            morceaux.append(ECHAPPEMENTS[c])
        elif ord(c) < 0x20:
            morceaux.append('\\u%04x' % ord(c))
        else:
            morceaux.append(c)
    morceaux.append('"')
    return ''.join(morceaux)


def valeur(v):
    if isinstance(v, str):
        return texte(v)
    if isinstance(v, bool):
        return 'true' if v else 'false'
    if isinstance(v, int):
        return str(v)
    if isinstance(v, dict):
        return '{' + ','.join(texte(k) + ':' + valeur(x) for k, x in v.items()) + '}'
    if isinstance(v, list):
        return '[' + ','.join(valeur(x) for x in v) + ']'
    if v is None:
        return 'null'
    raise TypeError(type(v))


def ordre_utf16(cle):
    # Texts sorted by their UTF-16 code units, as a browser sorts them.
    return cle.encode('utf-16-be', 'surrogatepass')


def refuser_constante(nom):
    raise ValueError(nom)


def lire_json(t):
    return json.loads(t, parse_constant=refuser_constante)


def enregistrements(donnees):
    n = 0
    for v in donnees.values():
        try:
            x = lire_json(v)
        except ValueError:
            continue
        if isinstance(x, list):
            n += len(x)
    return n


def controle(donnees):
    return hashlib.sha256(valeur(donnees).encode('utf-8')).hexdigest()


def cle_aes(mot_de_passe, sel, iterations):
    return hashlib.pbkdf2_hmac('sha256', mot_de_passe.encode('utf-8'), sel, iterations, 32)


# ---- building ---------------------------------------------------------------
def construire(donnees, mot_de_passe=None, cree_le=None, produit=('durim', 'ZAMBU KOLI')):
    carte = {k: donnees[k] for k in sorted(donnees, key=ordre_utf16)}
    doc = {
        'format': 'felora-sauvegarde',
        'versionFormat': 1,
        'produit': {'id': produit[0], 'nom': produit[1], 'version': '1.1.0'},
        'creeLe': cree_le or datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%dT%H:%M:%S.000Z'),
        'enregistrements': enregistrements(carte),
        'controle': controle(carte),
        'donnees': carte,
    }
    if mot_de_passe:
        sel, iv = os.urandom(16), os.urandom(12)
        chiffre = AESGCM(cle_aes(mot_de_passe, sel, ITERATIONS)).encrypt(iv, valeur(carte).encode('utf-8'), None)
        doc['donnees'] = {}
        doc['chiffrement'] = {'algorithme': 'AES-256-GCM', 'derivation': 'PBKDF2-SHA256', 'iterations': ITERATIONS,
                              'sel': base64.b64encode(sel).decode(), 'iv': base64.b64encode(iv).decode()}
        doc['donneesChiffrees'] = base64.b64encode(chiffre).decode()
    return valeur(doc)


# ---- checking ---------------------------------------------------------------
def verifier(octets, mot_de_passe=None):
    if len(octets) > TAILLE_MAX:
        raise Refus('Fichier trop volumineux.')
    try:
        doc = lire_json(octets.decode('utf-8'))
    except ValueError:
        raise Refus("Ce fichier n'est pas une sauvegarde KOBEL ou FELORA (format illisible).")
    if isinstance(doc, dict) and doc.get('chiffrement') is not None:
        if mot_de_passe is None:
            raise Refus('Cette sauvegarde est protégée par un mot de passe.')
        if 'donneesChiffrees' in doc:
            try:
                ch = doc['chiffrement']
                sel = base64.b64decode(ch['sel'], validate=True)
                iv = base64.b64decode(ch['iv'], validate=True)
                chiffre = base64.b64decode(doc['donneesChiffrees'], validate=True)
                clair = AESGCM(cle_aes(mot_de_passe, sel, int(ch['iterations']))).decrypt(iv, chiffre, None)
                doc['donnees'] = lire_json(clair.decode('utf-8'))
            except (InvalidTag, ValueError, KeyError, TypeError):
                raise Refus('Mot de passe incorrect, ou sauvegarde endommagée.')
            del doc['chiffrement']
            del doc['donneesChiffrees']
    if not isinstance(doc, dict) or doc.get('format') != 'felora-sauvegarde' or not isinstance(doc.get('donnees'), dict):
        raise Refus("Ce fichier n'est pas une sauvegarde KOBEL ou FELORA.")
    produit = doc.get('produit') if isinstance(doc.get('produit'), dict) else {}
    if produit.get('id') != 'durim':
        nom = produit.get('nom') or 'un autre logiciel'
        raise Refus('Cette sauvegarde vient de %s : elle ne peut pas être restaurée dans ZAMBU KOLI.' % nom)
    donnees = doc['donnees']
    if any(not isinstance(v, str) for v in donnees.values()):
        raise Refus('Sauvegarde endommagée : contenu inattendu.')
    if controle(donnees) != doc.get('controle'):
        raise Refus("Sauvegarde endommagée ou modifiée : le contrôle d'intégrité a échoué. Rien n'a été restauré.")
    return {'tables': len(donnees), 'enregistrements': enregistrements(donnees), 'produit': produit,
            'creeLe': doc.get('creeLe'), 'donnees': donnees}


def principal():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sous = p.add_subparsers(dest='commande', required=True)
    c = sous.add_parser('construire')
    c.add_argument('donnees')
    c.add_argument('sortie')
    c.add_argument('--mot-de-passe')
    c.add_argument('--cree-le')
    c.add_argument('--produit', nargs=2, default=('durim', 'ZAMBU KOLI'))
    v = sous.add_parser('verifier')
    v.add_argument('sauvegarde')
    v.add_argument('--mot-de-passe')
    k = sous.add_parser('controle')
    k.add_argument('donnees')
    a = p.parse_args()

    if a.commande == 'construire':
        with open(a.donnees, encoding='utf-8') as f:
            donnees = lire_json(f.read())
        texte_doc = construire(donnees, a.mot_de_passe, a.cree_le, tuple(a.produit))
        with open(a.sortie, 'w', encoding='utf-8', newline='') as f:
            f.write(texte_doc)
        return 0
    if a.commande == 'controle':
        with open(a.donnees, encoding='utf-8') as f:
            donnees = lire_json(f.read())
        print(controle({k: donnees[k] for k in sorted(donnees, key=ordre_utf16)}))
        return 0
    with open(a.sauvegarde, 'rb') as f:
        octets = f.read()
    try:
        r = verifier(octets, a.mot_de_passe)
    except Refus as e:
        print(e, file=sys.stderr)
        return 1
    sys.stdout.write(json.dumps(r, ensure_ascii=False))
    return 0


if __name__ == '__main__':
    sys.exit(principal())
