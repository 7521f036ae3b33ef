// The development server only answers its own page: loopback Host header,
// per-run token, no event from another site.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import http from 'node:http';
import net from 'node:net';
import { once } from 'node:events';
import { rm } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';

import { creerDossiers, demarrer, ecrireCle, environnement, lancerServeur, lireCle, SERVEUR } from './outils.js';

// A raw request, so that Host, Origin and the other headers are exactly ours.
function requete(port, { methode = 'GET', chemin = '/', entetes = {}, corps } = {}) {
  return new Promise((resolve, reject) => {
    const r = http.request(
      { host: '127.0.0.1', port, method: methode, path: chemin, headers: { Host: `127.0.0.1:${port}`, ...entetes } },
      (res) => {
        let texte = '';
        res.setEncoding('utf8');
        res.on('data', (b) => (texte += b));
        res.on('end', () => resolve({ statut: res.statusCode, entetes: res.headers, texte }));
      },
    );
    r.on('error', reject);
    if (corps !== undefined) r.write(corps);
    r.end();
  });
}

const jetonDe = (html) => (html.match(/<meta name="kobel-jeton" content="([0-9a-f]+)">/) || [])[1];
const EVENEMENT = JSON.stringify({ action: 'coquille.premier-rendu', seq: 1 });

describe('serveur de développement', () => {
  let k;
  let jeton;
  before(async () => {
    k = await demarrer();
    jeton = jetonDe((await requete(k.port)).texte);
  });
  after(async () => {
    const code = await k.fermer();
    assert.equal(code, 0, 'SIGTERM arrête le serveur proprement');
  });

  test("l'adresse annoncée est http://127.0.0.1:PORT/", () => {
    assert.match(k.adresse, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  });

  test("la page d'accueil porte un jeton de 32 caractères hexadécimaux, juste avant </head>", async () => {
    const r = await requete(k.port);
    assert.equal(r.statut, 200);
    assert.match(r.entetes['content-type'], /^text\/html/);
    assert.match(r.texte, /<meta name="kobel-jeton" content="[0-9a-f]{32}"><\/head>/);
    // The page the browser got carries the same token.
    const vu = await k.page.locator('meta[name="kobel-jeton"]').getAttribute('content');
    assert.equal(vu, jeton);
  });

  test('un en-tête Host étranger est refusé', async () => {
    for (const hote of [`localhost:${k.port}`, 'exemple.com', `127.0.0.1:${k.port + 1}`, '127.0.0.1']) {
      const r = await requete(k.port, { entetes: { Host: hote } });
      assert.equal(r.statut, 403, hote);
      const e = await requete(k.port, {
        methode: 'POST',
        chemin: '/evenement',
        entetes: { Host: hote, 'X-Kobel-Jeton': jeton },
        corps: EVENEMENT,
      });
      assert.equal(e.statut, 403, hote);
    }
  });

  test('un événement sans le bon jeton est refusé ; avec lui il reçoit du JSON', async () => {
    for (const entetes of [{}, { 'X-Kobel-Jeton': '' }, { 'X-Kobel-Jeton': '0'.repeat(32) }, { 'X-Kobel-Jeton': jeton.slice(1) }]) {
      const r = await requete(k.port, { methode: 'POST', chemin: '/evenement', entetes, corps: EVENEMENT });
      assert.equal(r.statut, 403, JSON.stringify(entetes));
    }
    const r = await requete(k.port, { methode: 'POST', chemin: '/evenement', entetes: { 'X-Kobel-Jeton': jeton }, corps: EVENEMENT });
    assert.equal(r.statut, 200);
    assert.match(r.entetes['content-type'], /^application\/json/);
    assert.equal(typeof JSON.parse(r.texte), 'object');
  });

  test("un événement venu d'une autre origine est refusé", async () => {
    const cas = [
      [{ Origin: 'http://exemple.com' }, 403],
      [{ Origin: `http://localhost:${k.port}` }, 403],
      [{ Origin: 'null' }, 403],
      [{ 'Sec-Fetch-Site': 'cross-site' }, 403],
      [{ Origin: `http://127.0.0.1:${k.port}`, 'Sec-Fetch-Site': 'same-origin' }, 200],
    ];
    for (const [entetes, statut] of cas) {
      const r = await requete(k.port, {
        methode: 'POST',
        chemin: '/evenement',
        entetes: { 'X-Kobel-Jeton': jeton, ...entetes },
        corps: EVENEMENT,
      });
      assert.equal(r.statut, statut, JSON.stringify(entetes));
    }
  });

  test("une page d'un autre site ne peut pas envoyer d'événement par le navigateur", async () => {
    // Same browser, another origin (localhost is another site for the server).
    const page = await k.contexte.newPage();
    await page.goto(`http://localhost:${k.port}/`).catch(() => {});
    const resultat = await page.evaluate(
      async ({ adresse, jeton }) => {
        try {
          const r = await fetch(`${adresse}evenement`, { method: 'POST', headers: { 'X-Kobel-Jeton': jeton }, body: '{}' });
          return `statut ${r.status}`;
        } catch (e) {
          return 'bloqué';
        }
      },
      { adresse: k.adresse, jeton },
    );
    assert.equal(resultat, 'bloqué');
    await page.close();
    // From its own page the same call goes through.
    const statut = await k.page.evaluate(async (jeton) => {
      const r = await fetch('/evenement', { method: 'POST', headers: { 'X-Kobel-Jeton': jeton }, body: '{"action":"x"}' });
      return r.status;
    }, jeton);
    assert.equal(statut, 200);
  });

  test("un chemin inconnu sert la page d'accueil ; aucun chemin ne sort des fichiers embarqués", async () => {
    for (const chemin of ['/ventes/nouvelle', '/nexiste.pas', '/assets/../../../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd', '//etc/passwd', '/assets\\runtime.js']) {
      const r = await requete(k.port, { chemin });
      assert.equal(r.statut, 200, chemin);
      assert.match(r.texte, /<title>ZAMBU KOLI<\/title>/, chemin);
      assert.ok(jetonDe(r.texte), chemin);
    }
    const css = await requete(k.port, { chemin: '/assets/style.css' });
    assert.match(css.entetes['content-type'], /^text\/css/);
    assert.doesNotMatch(css.texte, /kobel-jeton/);
  });

  test('les autres méthodes sont refusées (405)', async () => {
    for (const [methode, chemin] of [['PUT', '/'], ['DELETE', '/index.html'], ['PATCH', '/evenement'], ['OPTIONS', '/evenement'], ['POST', '/'], ['GET', '/evenement']]) {
      const r = await requete(k.port, { methode, chemin, entetes: { 'X-Kobel-Jeton': jeton } });
      if (methode === 'GET') {
        assert.equal(r.statut, 200, 'GET /evenement sert la page comme tout chemin');
        continue;
      }
      assert.equal(r.statut, 405, `${methode} ${chemin}`);
    }
  });
});

describe('réponses du serveur', () => {
  let k;
  let jeton;
  before(async () => {
    k = await demarrer();
    jeton = jetonDe((await requete(k.port)).texte);
  });
  after(async () => {
    await k.fermer();
  });
  const evenement = (corps, entetes = {}) =>
    requete(k.port, { methode: 'POST', chemin: '/evenement', entetes: { 'X-Kobel-Jeton': jeton, ...entetes }, corps });

  test("aucune réponse n'est compressée, et aucune page ne peut encadrer l'interface", async () => {
    const compression = { 'Accept-Encoding': 'gzip, deflate, br' };
    const reponses = [
      await requete(k.port, { entetes: compression }),
      await requete(k.port, { chemin: '/runtime.js', entetes: compression }),
      await evenement(JSON.stringify({ action: 'coquille.ouvrir', cible: 'catalogue', seq: 1 }), compression),
      await requete(k.port, { entetes: { Host: 'exemple.com' } }),
    ];
    for (const r of reponses) {
      assert.equal(r.entetes['content-encoding'], undefined);
      assert.equal(r.entetes['x-frame-options'], 'DENY');
      assert.equal(r.entetes['content-security-policy'], "frame-ancestors 'none'");
    }
    assert.match(JSON.parse(reponses[2].texte).html, /Catalogue/);
  });

  test('la lecture de clés des tests exige le jeton, et seulement quand le serveur la propose', async () => {
    assert.equal((await requete(k.port, { methode: 'POST', chemin: '/cle', corps: 'kobel-durim-langue' })).statut, 403);
    const lu = await requete(k.port, {
      methode: 'POST', chemin: '/cle', entetes: { 'X-Kobel-Jeton': jeton, Origin: 'http://exemple.com' }, corps: 'x',
    });
    assert.equal(lu.statut, 403);
    // The harness always asks for it; a server started without the option refuses the path.
    const d = await creerDossiers();
    const brut = spawn(SERVEUR, ['--port', '0', '--donnees', d.donnees], { env: environnement(d), stdio: ['ignore', 'pipe', 'pipe'] });
    try {
      const adresse = await new Promise((resolve) => brut.stdout.once('data', (b) => resolve(String(b).trim())));
      const port = Number(new URL(adresse).port);
      const j = jetonDe((await requete(port)).texte);
      const r = await requete(port, { methode: 'POST', chemin: '/cle', entetes: { 'X-Kobel-Jeton': j }, corps: 'x' });
      assert.equal(r.statut, 405);
    } finally {
      brut.kill();
      await once(brut, 'exit');
    }
  });

  test("un événement imbriqué 52 500 fois est refusé par son message ; le serveur répond ensuite", async () => {
    const profond = '['.repeat(52500) + ']'.repeat(52500);
    const r = await evenement(`{"action":"demarrer","seq":4,"valeurs":{"a":${profond}}}`);
    assert.equal(r.statut, 200);
    assert.equal(JSON.parse(r.texte).effets[0].message, 'Événement refusé : ses données sont imbriquées trop profondément.');
    const suivant = await evenement(JSON.stringify({ action: 'demarrer', seq: 5 }));
    assert.equal(JSON.parse(suivant.texte).seq, 5);
  });

  test('64 connexions qui envoient la moitié de leurs en-têtes ne retardent pas un vrai événement', async () => {
    // A server of its own that waits 10 s for a request instead of 1 s, so that
    // opening the 64 connections on a busy machine never races their dropping.
    const d = await creerDossiers();
    const s = await lancerServeur(d, { args: ['--delai-lecture', '10'] });
    const jetonS = jetonDe((await requete(s.port)).texte);
    const lentes = [];
    let fermees = 0;
    try {
      for (let i = 0; i < 64; i++) {
        const c = net.connect(s.port, '127.0.0.1');
        c.resume();
        c.on('error', () => {});
        c.on('close', () => fermees++);
        c.write(`POST /evenement HTTP/1.1\r\nHost: 127.0.0.1:${s.port}\r\nX-Kob`);
        lentes.push(c);
        // One after the other: the listen queue is short, and a burst would only
        // measure the system's retries of refused connections.
        await once(c, 'connect');
      }
      const r = await requete(s.port, {
        methode: 'POST',
        chemin: '/evenement',
        entetes: { 'Content-Type': 'application/json', 'X-Kobel-Jeton': jetonS },
        corps: JSON.stringify({ action: 'demarrer', seq: 9 }),
      });
      assert.equal(JSON.parse(r.texte).seq, 9);
      assert.equal(fermees, 0, "l'événement est servi pendant que les connexions lentes attendent encore");
      // The stalled connections are dropped by the server itself.
      while (fermees < 64) await new Promise((fin) => setTimeout(fin, 100));
    } finally {
      for (const c of lentes) c.destroy();
      await s.arreter();
      await rm(d.racine, { recursive: true, force: true });
    }
  });
});

describe('un seul programme par dossier de données', () => {
  test('un second serveur et les outils de clés sont refusés tant que le premier tourne', async () => {
    const d = await creerDossiers();
    await ecrireCle(d, 'kobel-durim-essai-v1', 'avant');
    const premier = await lancerServeur(d);
    try {
      await assert.rejects(lancerServeur(d), /est déjà utilisé par ZAMBU KOLI/);
      await assert.rejects(ecrireCle(d, 'kobel-durim-essai-v1', 'pendant'), /est déjà utilisé par ZAMBU KOLI/);
      assert.equal(await lireCle(d, 'kobel-durim-essai-v1'), null, "l'outil de lecture est refusé aussi");
      assert.equal(await premier.lireCle('kobel-durim-essai-v1'), 'avant', 'lu par le serveur qui tourne');
    } finally {
      assert.equal(await premier.arreter(), 0);
    }
    // Free again once the first has stopped, even killed.
    const second = await lancerServeur(d);
    assert.equal(await second.arreter('SIGKILL'), null);
    assert.equal(await lireCle(d, 'kobel-durim-essai-v1'), 'avant');
  });
});

describe('démarrage du serveur', () => {
  test('chaque lancement a son propre jeton', async () => {
    const d1 = await creerDossiers();
    const d2 = await creerDossiers();
    const s1 = await lancerServeur(d1);
    const s2 = await lancerServeur(d2);
    try {
      const j1 = jetonDe((await requete(s1.port)).texte);
      const j2 = jetonDe((await requete(s2.port)).texte);
      assert.ok(j1 && j2);
      assert.notEqual(j1, j2);
    } finally {
      assert.equal(await s1.arreter(), 0);
      assert.equal(await s2.arreter('SIGINT'), 0, 'SIGINT comme SIGTERM');
    }
  });

  test('de mauvais arguments donnent un message en français et le code 2', async () => {
    const d = await creerDossiers();
    for (const args of [['--port'], ['--port', 'abc'], ['--port', '70000'], ['--inconnue'], ['--donnees']]) {
      const r = await new Promise((resolve) => {
        const p = spawn(SERVEUR, args, { env: environnement(d), stdio: ['ignore', 'pipe', 'pipe'] });
        let erreurs = '';
        p.stderr.on('data', (b) => (erreurs += b));
        p.on('close', (code) => resolve({ code, erreurs }));
      });
      assert.equal(r.code, 2, args.join(' '));
      assert.match(r.erreurs, /Utilisation : kobel-durim-dev/, args.join(' '));
    }
  });

  test('les clés écrites avant le démarrage sont dans le stockage', async () => {
    const k = await demarrer({ avant: { 'kobel-durim-essai-v1': { a: 1 }, 'kobel-durim-texte-v1': 'Niamey — été' } });
    try {
      assert.equal(await k.lireCle('kobel-durim-essai-v1'), '{"a":1}');
      assert.equal(await k.lireCle('kobel-durim-texte-v1'), 'Niamey — été');
      assert.equal(await k.lireCle('kobel-durim-absente-v1'), null);
    } finally {
      await k.fermer();
    }
  });
});
